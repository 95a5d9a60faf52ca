// Capturing click positions as a user does it on a real X server with openbox: a real click on a
// position button, the pointer moved to the spot, a real Enter press; what the screen, the bell,
// surf.ini and a target window show of it, and the info window that explains the two steps.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInfoTitle = "Info";

// No info window in front of the indicators; one second before the click of Position 2.
const Settings kCaptureSettings{.breaks = {{1, 1}}, .info_window_hidden = true};

using CaptureTest = RunningProgramTest;

// The main window is up with kCaptureSettings and a target window clear of it and of the
// spiral; the user has captured the target's centre for Position 2.
class AfterACapture : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        target_ = std::make_unique<TargetWindow>(20, 560, 100, 100);
        written_ = given_settings(kCaptureSettings);
        start_and_wait_for_window();
        window_ = main_window();
        ASSERT_TRUE(start_capture(1));
        ASSERT_TRUE(capture_at(spot(), window_));
    }

    Point spot() const { return target_->centre(); }

    std::unique_ptr<TargetWindow> target_;
    std::string written_;
    WindowInfo window_;
};

TEST_F(CaptureTest, NoIndicatorIsLitBeforeACapture) {
    given_settings(kCaptureSettings);
    start_and_wait_for_window();
    expect_indicators(-1);
}

TEST_F(AfterACapture, TheCaptureBeepsOnceLightsItsIndicatorAndLeavesSurfIniAlone) {
    expect_bells(1, "one beep at the capture");
    expect_indicators(1);
    EXPECT_EQ(program_->read_file("surf.ini"), written_) << "only RUN and Save options write it";
}

TEST_F(AfterACapture, EnterWithoutAPendingCaptureChangesNothing) {
    expect_bells(1, "one beep at the capture");
    // The focus is still on the button that started the capture.
    tap_enter();
    EXPECT_FALSE(
        wait_until([&] { return bells_->count() != 1 || !main_window().shown_normal(); }, 2s))
        << "Enter without a capture beeped or changed the window";
    EXPECT_TRUE(same_place(main_window(), window_));
    expect_indicators(1);
    EXPECT_EQ(program_->read_file("surf.ini"), written_) << "only RUN and Save options write it";
}

TEST_F(AfterACapture, TickingClicksEnabledThenRunSavesTheSpotAndClicksIt) {
    EXPECT_TRUE(click_check_box(main_window(), layout::kClientWidth, layout::kClientHeight,
                                layout::main_window_control(layout::Role::ClicksEnabled).rect))
        << "the clicks' Enabled box";
    click_run();
    ASSERT_TRUE(main_window_minimises()) << "RUN did not start";

    // RUN saves the spot and the ticked box with the rest.
    Settings saved = kCaptureSettings;
    saved.positions[1] = spot();
    saved.clicks_enabled = true;
    EXPECT_TRUE(settings_saved_as(surf_ini_bytes(saved))) << "after RUN";

    ASSERT_TRUE(wait_until([&] { return target_->events().size() >= 2; }, 15s))
        << "the target window received no click; the main window is "
        << (main_window().minimised() ? "minimised" : "shown") << ", the pointer at "
        << user_->pointer() << ", bells " << bells_->count();
    const std::vector<TargetWindow::ButtonEvent> expected{{true, 1, spot()}, {false, 1, spot()}};
    const std::vector<TargetWindow::ButtonEvent> first_click(target_->events().begin(),
                                                             target_->events().begin() + 2);
    EXPECT_EQ(first_click, expected) << "the click did not land at " << spot();
}

TEST_F(CaptureTest, TheInfoWindowComesWithACaptureUntilItsBoxIsTicked) {
    const layout::InfoWindowLayout& info = layout::kInfoWindow;
    const auto info_window = [&] { return user_->window_info(kInfoTitle); };
    given_settings();
    start_and_wait_for_window();
    const WindowInfo window = main_window();

    ASSERT_TRUE(start_capture(0));
    ASSERT_TRUE(window_settles(kInfoTitle)) << "no info window at the capture";
    EXPECT_TRUE(
        click_check_box(info_window(), info.client_width, info.client_height, info.dont_show_again))
        << "do not show this window again";
    // A user's glance at the mark: the window copies its box into the setting every 90 ms.
    std::this_thread::sleep_for(300ms);
    click_at(layout_centre(info_window(), info.client_width, info.client_height, info.close));
    ASSERT_TRUE(wait_until([&] { return !info_window().viewable; }, 10s))
        << "Close did not close the info window";
    ASSERT_TRUE(capture_at({300, 700}, window));
    expect_bells(1, "one beep at the capture");

    // The next capture starts without the info window.
    ASSERT_TRUE(start_capture(0));
    EXPECT_FALSE(wait_until([&] { return info_window().viewable; }, 3s))
        << "the info window came back although its box was ticked";
    ASSERT_TRUE(capture_at({310, 700}, window));
    expect_bells(2, "one beep at each capture");
    expect_indicators(0);
}

}  // namespace
}  // namespace pelmorand::e2e
