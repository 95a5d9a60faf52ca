// Capturing click positions as a user does it on a real X server with openbox: a real click on a
// position button, the pointer moved to the spot, a real Enter press; what the screen, the bell,
// surf.ini and a target window show of it, and the info window that explains the two steps.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

constexpr TwipsRect kClicksEnabled{240, 3720, 1095, 195};  // "Enabled" of the clicks section

// The info window's client area and controls.
constexpr const char* kInfoTitle = "Info";
constexpr double kInfoWidth = 4785, kInfoHeight = 1185;
constexpr TwipsRect kDoNotShowAgain{240, 720, 2655, 255};
constexpr TwipsRect kInfoClose{3480, 720, 1215, 375};

// surf.ini lines, counted from 0.
constexpr int slot_line(int slot) {
    return 3 + 3 * slot;  // x; then y and the set flag
}
constexpr int kBreakLine0 = 21;
constexpr int kClicksEnabledLine = 29;
constexpr int kHideInfoLine = 32;

class CaptureTest : public RunningProgramTest {
protected:
    WindowInfo info_window() { return user_->window_info(kInfoTitle); }

    Point info_point(const TwipsRect& r) {
        return layout_point(info_window(), kInfoWidth, kInfoHeight, r.left + r.width / 2,
                            r.top + r.height / 2);
    }

    // Clicks a check box (`box`, in twips of the window's layout) and waits until the square at
    // its left edge, where its indicator stands, shows the change. The pointer rests on the box
    // before and after the click, so the box's look under the pointer does not count as one.
    bool click_check_box(const WindowInfo& window, double layout_width, double layout_height,
                         const TwipsRect& box) {
        const auto at = [&](double x, double y) {
            return layout_point(window, layout_width, layout_height, x, y);
        };
        const int side = static_cast<int>(std::lround(255 * window.width / layout_width));
        const Point square = at(box.left, box.top + box.height / 2 - 127.5);
        const auto look = [&] { return area_colours(*user_, square, side, side); };
        const Point middle = at(box.left + box.width / 2, box.top + box.height / 2);
        user_->move_pointer(middle.x, middle.y);
        std::vector<Colour> before = look();
        const bool steady = wait_until(
            [&] {
                const std::vector<Colour> now = look();
                const bool still = now == before;
                before = now;
                return still;
            },
            5s, 200ms);
        if (!steady || before.empty()) {
            return false;
        }
        user_->click();
        return wait_until([&] { return look() != before; }, 5s);
    }

    bool indicator_shows(int slot, const Colour& colour) {
        return wait_until([&] { return indicator_colour(*user_, main_window(), slot) == colour; },
                          5s);
    }
    void expect_indicators(int set_slot) {
        for (int slot = 0; slot < 6; ++slot) {
            const Colour expected = slot == set_slot ? kIndicatorSet : kIndicatorNotSet;
            EXPECT_TRUE(indicator_shows(slot, expected))
                << "indicator " << slot << " shows "
                << indicator_colour(*user_, main_window(), slot) << ", not " << expected;
        }
    }

    // A click on the position button of `slot` starts a capture: the main window goes away.
    void start_capture(int slot) {
        click_control(position_button(slot));
        ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s))
            << "the click on Position " << slot + 1 << " did not start a capture";
    }
    // The user points at `spot` and presses Enter: the main window comes back where it was.
    void finish_capture(Point spot, const WindowInfo& window_before) {
        user_->move_pointer(spot.x, spot.y);
        user_->press_key(XK_Return);
        const bool restored = wait_until([&] { return main_window().shown_normal(); }, 10s);
        user_->release_key(XK_Return);
        ASSERT_TRUE(restored) << "Enter did not complete the capture";
        ASSERT_TRUE(wait_until([&] { return same_place(main_window(), window_before); }, 5s))
            << "the restored window is not where it was";
    }
};

TEST_F(CaptureTest, EnterStoresTheSpotLightsItsIndicatorAndARunClicksThere) {
    TargetWindow target(20, 560, 100, 100);  // clear of the centred window and the spiral
    const Point spot = target.centre();
    std::vector<std::string> lines = default_surf_ini_lines();
    lines[kHideInfoLine] = " 1 ";    // no info window in front of the indicators
    lines[kBreakLine0 + 1] = " 1 ";  // one second before the click of Position 2
    const std::string written = surf_ini_text(lines);
    program_->write_file("surf.ini", written);
    start_and_wait_for_window();
    const WindowInfo window = main_window();
    expect_indicators(-1);

    start_capture(1);
    finish_capture(spot, window);
    EXPECT_TRUE(wait_until([&] { return bells_->count() >= 1; }, 5s)) << "no beep at the capture";
    EXPECT_EQ(bells_->count(), 1);
    expect_indicators(1);

    // Enter without a pending capture, with the focus on the button that started the last one.
    user_->press_key(XK_Return);
    user_->release_key(XK_Return);
    EXPECT_FALSE(
        wait_until([&] { return bells_->count() != 1 || !main_window().shown_normal(); }, 2s))
        << "Enter without a capture beeped or changed the window";
    EXPECT_TRUE(same_place(main_window(), window));
    expect_indicators(1);
    EXPECT_EQ(program_->read_file("surf.ini"), written) << "only RUN and Save options write it";

    // Clicks enabled by a real click on the box, then RUN: the cycle clicks the captured spot.
    EXPECT_TRUE(click_check_box(main_window(), kMainLayoutWidth, kMainLayoutHeight, kClicksEnabled))
        << "the clicks' Enabled box shows no mark after the click";
    click_run();
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s)) << "RUN did not start";
    // RUN saves the spot and the ticked box with the rest.
    lines[slot_line(1)] = " " + std::to_string(spot.x) + " ";
    lines[slot_line(1) + 1] = " " + std::to_string(spot.y) + " ";
    lines[slot_line(1) + 2] = " 1 ";
    lines[kClicksEnabledLine] = " 1 ";
    EXPECT_TRUE(
        wait_until([&] { return program_->read_file("surf.ini") == surf_ini_text(lines); }, 10s))
        << "surf.ini after RUN:\n"
        << program_->read_file("surf.ini").value_or("(missing)");
    ASSERT_TRUE(wait_until([&] { return target.events().size() >= 2; }, 15s))
        << "the target window received no click; the main window is "
        << (main_window().minimised() ? "minimised" : "shown") << ", the pointer at "
        << user_->pointer().x << "," << user_->pointer().y << ", bells " << bells_->count();
    const std::vector<TargetWindow::ButtonEvent> expected{{true, 1, spot}, {false, 1, spot}};
    const std::vector<TargetWindow::ButtonEvent> first_click(target.events().begin(),
                                                             target.events().begin() + 2);
    EXPECT_EQ(first_click, expected) << "the click did not land at " << spot.x << "," << spot.y;
}

TEST_F(CaptureTest, TheInfoWindowComesWithACaptureUntilItsBoxIsTicked) {
    program_->write_file("surf.ini", surf_ini_text(default_surf_ini_lines()));
    start_and_wait_for_window();
    const WindowInfo window = main_window();

    start_capture(0);
    ASSERT_TRUE(window_settles(kInfoTitle)) << "no info window at the capture";

    // Tick "do not show this window again" and see the box show its mark.
    EXPECT_TRUE(click_check_box(info_window(), kInfoWidth, kInfoHeight, kDoNotShowAgain))
        << "the box shows no mark after the click";
    // A user's glance at the mark: the window copies its box into the setting every 90 ms.
    std::this_thread::sleep_for(300ms);
    click_at(info_point(kInfoClose));
    ASSERT_TRUE(wait_until([&] { return !info_window().viewable; }, 10s))
        << "Close did not close the info window";

    finish_capture({300, 700}, window);
    EXPECT_TRUE(wait_until([&] { return bells_->count() >= 1; }, 5s)) << "no beep at the capture";

    // The next capture starts without the info window.
    start_capture(0);
    EXPECT_FALSE(wait_until([&] { return info_window().viewable; }, 3s))
        << "the info window came back although its box was ticked";
    finish_capture({310, 700}, window);
    EXPECT_TRUE(wait_until([&] { return bells_->count() >= 2; }, 5s));
    EXPECT_EQ(bells_->count(), 2);
    expect_indicators(0);
}

}  // namespace
}  // namespace pelmorand::e2e
