#include <gtest/gtest.h>

#include "tests/support/fake_desktop.h"
#include "tests/support/recording_windows.h"
#include "tests/support/timer_loop.h"
#include "ui/main_window_model.h"

namespace pelmorand {
namespace {

using testing::kFreshPress;

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.cursor = {10, 10};
        model.start_up();
        model.set_autorun_disabled(1);  // no autorun unless a test wants one
    }

    const RunState& state() const { return model.state(); }

    testing::FakeDesktop desktop;
    testing::RecordingWindows windows;
    MainWindowModel model{desktop, windows};
    testing::TimerLoop loop{model, desktop};
};

TEST_F(CaptureTest, PositionButtonSetsTheSlotShowsInfoAndMinimises) {
    model.start_capture(1);
    EXPECT_EQ(state().click_active[1], 1);
    EXPECT_EQ(state().click_step, 1);
    EXPECT_TRUE(model.controls().capture_poll.enabled);
    EXPECT_EQ(windows.info_shown, 1);
    EXPECT_EQ(model.controls().window_state, WindowState::Minimised);
    // The indicator is refreshed only when the capture completes.
    EXPECT_EQ(model.controls().position_colours[1], Controls::kPositionNotSet);
}

TEST_F(CaptureTest, OnlyAFreshEnterPressCaptures) {
    model.start_capture(2);
    desktop.cursor = {333, 444};
    // Nothing; pressed and let go again; held since before; pressed but already up.
    desktop.enter_states = {{false, false}, {false, true}, {true, false}, {false, true}};
    loop.run_for(0.25);
    EXPECT_TRUE(model.controls().capture_poll.enabled);
    EXPECT_EQ(state().click_x[2], 0);
    EXPECT_EQ(desktop.beeps(), 0);

    desktop.enter_states = {kFreshPress};
    loop.run_for(0.05);
    EXPECT_FALSE(model.controls().capture_poll.enabled);
    EXPECT_EQ(state().click_x[2], 333);
    EXPECT_EQ(state().click_y[2], 444);
    EXPECT_EQ(model.controls().window_state, WindowState::Normal);
    EXPECT_EQ(model.controls().position_colours[2], Controls::kPositionSet);
    EXPECT_EQ(desktop.beeps(), 1);
}

TEST_F(CaptureTest, SecondPositionButtonWhilePendingTakesOverTheCapture) {
    model.start_capture(0);
    model.start_capture(4);
    desktop.cursor = {70, 80};
    desktop.enter_states = {kFreshPress};
    loop.run_for(0.05);
    EXPECT_EQ(state().click_active[0], 1);  // stays set with its old coordinates
    EXPECT_EQ(state().click_x[0], 0);
    EXPECT_EQ(state().click_x[4], 70);
    EXPECT_EQ(windows.info_shown, 2);
}

TEST_F(CaptureTest, DeleteDuringAPendingCaptureUnsetsTheSlotAndTheCaptureStillStores) {
    model.start_capture(3);
    model.unset_position(3);
    EXPECT_EQ(state().click_active[3], 0);
    desktop.cursor = {5, 6};
    desktop.enter_states = {kFreshPress};
    loop.run_for(0.05);
    EXPECT_EQ(state().click_x[3], 5);
    EXPECT_EQ(state().click_active[3], 0);
    EXPECT_EQ(model.controls().position_colours[3], Controls::kPositionNotSet);
    // A new capture of the same slot sets it again.
    model.start_capture(3);
    desktop.cursor = {7, 8};
    desktop.enter_states = {kFreshPress};
    loop.run_for(0.05);
    EXPECT_EQ(state().click_active[3], 1);
    EXPECT_EQ(state().click_x[3], 7);
}

TEST_F(CaptureTest, EnterWithoutAPendingCaptureDoesNothing) {
    desktop.enter_states = {kFreshPress, kFreshPress};
    loop.run_for(1);
    EXPECT_EQ(desktop.beeps(), 0);
    EXPECT_EQ(desktop.enter_states.size(), 2U);  // nobody polled
}

TEST_F(CaptureTest, HiddenInfoWindowIsNotShown) {
    model.state().info_window_hidden = 1;
    model.start_capture(0);
    EXPECT_EQ(windows.info_shown, 0);
}

TEST_F(CaptureTest, AutorunDuringAPendingCaptureStoresIntoTheButtonsSlot) {
    model.set_autorun_disabled(0);
    model.set_mover_enabled(0);  // mover off, so the capture's cursor is the user's
    model.start_capture(2);
    // The idle watch goes on and starts a run, which moves `step` through the click cycle.
    ASSERT_TRUE(loop.run_until([&] { return model.controls().run_ticker.enabled; }, 25));
    loop.run_for(1);
    EXPECT_NE(state().click_step, 2);
    desktop.cursor = {600, 500};
    desktop.enter_states = {kFreshPress};
    loop.run_for(0.05);
    EXPECT_EQ(state().click_x[2], 600);
    EXPECT_EQ(state().click_y[2], 500);
}

TEST_F(CaptureTest, BreakBoxesReadTheNumberTheTextBeginsWith) {
    const struct {
        const char* text;
        int16_t value;
    } cases[] = {{"", 0},   {"12abc", 12}, {"2.5", 2},        {"3.5", 4},
                 {"-3", -3}, {"99999", 32767}, {"-99999", -32768}, {"1e9", 32767}};
    for (const auto& c : cases) {
        model.set_break_text(4, c.text);
        EXPECT_EQ(state().breaks[4], c.value) << '"' << c.text << '"';
        EXPECT_EQ(model.controls().break_texts[4], c.text);
    }
}

TEST_F(CaptureTest, DefaultBreakBoxesGiveTenEach) {
    for (int16_t b : state().breaks) EXPECT_EQ(b, 10);
}

TEST_F(CaptureTest, ACancelledCaptureLeavesTheSlotAsItWasAndRestoresTheWindow) {
    const struct {
        const char* name;
        int16_t was_active;
    } cases[] = {{"unset slot", 0}, {"set slot", 1}};
    for (const auto& c : cases) {
        model.state().click_active[2] = c.was_active;
        model.state().click_x[2] = 70;
        model.state().click_step = 4;
        model.start_capture(2);
        model.cancel_capture();
        EXPECT_EQ(state().click_active[2], c.was_active) << c.name;
        EXPECT_EQ(state().click_x[2], 70) << c.name;
        EXPECT_EQ(state().click_step, 4) << c.name;
        EXPECT_FALSE(model.controls().capture_poll.enabled) << c.name;
        EXPECT_EQ(model.controls().window_state, WindowState::Normal) << c.name;
        // A later press of Enter captures nothing.
        desktop.enter_states.push_back(kFreshPress);
        loop.run_for(0.1);
        EXPECT_EQ(state().click_x[2], 70) << c.name;
    }
    EXPECT_EQ(desktop.beeps(), 0);
}

TEST_F(CaptureTest, ASecondPositionButtonThenCancelRestoresBothSlotsStep) {
    model.state().click_step = -1;
    model.start_capture(0);
    model.start_capture(3);  // the user changed their mind before pressing Enter
    model.cancel_capture();
    EXPECT_EQ(state().click_active[0], 1);  // as a second button leaves the first on every desktop
    EXPECT_EQ(state().click_active[3], 0);
    EXPECT_EQ(state().click_step, -1);
}

TEST_F(CaptureTest, ShowPositionsColoursEverySlotByItsFlag) {
    model.state().click_active = {1, 0, 7, 1, -1, 0};
    model.show_positions();
    const auto& s = model.controls().position_colours;
    EXPECT_EQ(s[0], Controls::kPositionSet);
    EXPECT_EQ(s[1], Controls::kPositionNotSet);
    EXPECT_EQ(s[2], Controls::kPositionNotSet);
    EXPECT_EQ(s[3], Controls::kPositionSet);
    EXPECT_EQ(s[4], Controls::kPositionNotSet);
}

}  // namespace
}  // namespace pelmorand
