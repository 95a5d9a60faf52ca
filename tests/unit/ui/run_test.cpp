#include "engine/run_controller.h"

#include <gtest/gtest.h>

#include "engine/deadlines.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/recording_windows.h"
#include "tests/support/timer_loop.h"
#include "ui/main_window_model.h"

namespace pelmorand {
namespace {

// The run controller driven through the main window model, with the timers played against a
// fake clock. The program folder does not exist, so start-up keeps every default.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.cursor = {100, 100};
        model.start_up();
    }

    bool running() const { return model.controls().run_ticker.enabled; }
    WindowState window() const { return model.controls().window_state; }

    // Moves the cursor by one pixel at the given step of the loop.
    void nudge() { desktop.cursor.x += 1; }

    testing::FakeDesktop desktop;
    testing::RecordingWindows windows;
    MainWindowModel model{desktop, windows};
    testing::TimerLoop loop{model, desktop};
};

TEST_F(RunTest, StartUpSetsTimersCentreAndRadius) {
    const Controls& c = model.controls();
    EXPECT_TRUE(c.idle_watch.enabled);
    EXPECT_FALSE(c.run_ticker.enabled);
    EXPECT_FALSE(c.capture_poll.enabled);
    EXPECT_EQ(c.idle_watch.interval_ms, 100);
    EXPECT_EQ(c.run_ticker.interval_ms, 50);
    EXPECT_EQ(c.capture_poll.interval_ms, 50);
    EXPECT_EQ(model.state().center_x, 512);
    EXPECT_EQ(model.state().center_y, 384);
    EXPECT_EQ(model.state().max_radius, 346);
    EXPECT_FALSE(model.state().window_ready);
}

TEST_F(RunTest, CentreRoundsHalvesToEven) {
    testing::FakeDesktop odd;
    odd.monitor = {0, 0, 1365, 1023};
    MainWindowModel m(odd, windows);
    m.start_up();
    EXPECT_EQ(m.state().center_x, 682);  // 682.5
    EXPECT_EQ(m.state().center_y, 512);  // 511.5
    EXPECT_EQ(m.state().max_radius, 461);  // 460.8
}

TEST_F(RunTest, CircleIsCentredOnThePrimaryMonitorNotTheWholeDesktop) {
    // A primary monitor to the right of a larger one, 40 pixels lower.
    testing::FakeDesktop two_monitors;
    two_monitors.monitor = {1920, 40, 1280, 1024};
    MainWindowModel m(two_monitors, windows);
    m.start_up();
    EXPECT_EQ(m.state().center_x, 1920 + 640);
    EXPECT_EQ(m.state().center_y, 40 + 512);
    EXPECT_EQ(m.state().max_radius, 461);  // from the monitor's own half height
}

TEST_F(RunTest, AutorunFiresAfterTheAutorunSecondsWithoutMovement) {
    // The first tick sees (100, 100) as a movement from the empty start values, so the
    // 20 seconds count from there; the extra 3 seconds of start-up do not apply.
    loop.run_for(19.9);
    EXPECT_FALSE(running());
    ASSERT_TRUE(loop.run_until([&] { return running(); }, 0.3));
    EXPECT_FALSE(model.controls().idle_watch.enabled);
    EXPECT_EQ(window(), WindowState::Minimised);
    EXPECT_EQ(desktop.beeps(), 1);
    EXPECT_EQ(model.state().click_step, -1);
    EXPECT_DOUBLE_EQ(model.state().watch_from, clock_now(desktop.clock()) + 1);
}

TEST_F(RunTest, StartUpExtraSecondsCountOnlyWhenTheCursorRestsAtTheOrigin) {
    testing::FakeDesktop origin;
    origin.cursor = {0, 0};
    MainWindowModel m(origin, windows);
    m.start_up();
    testing::TimerLoop l(m, origin);
    l.run_for(22.9);
    EXPECT_FALSE(m.controls().run_ticker.enabled);
    l.run_for(0.3);
    EXPECT_TRUE(m.controls().run_ticker.enabled);
}

TEST_F(RunTest, MovementRestartsTheAutorunCount) {
    loop.run_for(15);
    nudge();
    loop.run_for(15);
    EXPECT_FALSE(running());
    loop.run_for(5.3);
    EXPECT_TRUE(running());
}

TEST_F(RunTest, AutorunTextBelowOneFiresAtTheNextTickAndBecomesOne) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {{"empty", ""}, {"garbage", "abc"}, {"zero", "0"}, {"negative", "-5"}};
    for (const auto& c : cases) {
        testing::FakeDesktop d;
        d.cursor = {100, 100};
        MainWindowModel m(d, windows);
        m.start_up();
        testing::TimerLoop l(m, d);
        l.run_for(0.1);  // the first tick (the start-up deadline has 3 s left)
        m.set_autorun_seconds(c.text);
        // The mouse keeps moving: the autorun fires all the same.
        l.run_for(0.2, [&] { d.cursor.x += 1; });
        EXPECT_TRUE(m.controls().run_ticker.enabled) << c.name;
        EXPECT_EQ(m.controls().autorun_seconds, "1") << c.name;
    }
}

TEST_F(RunTest, FractionalAutorunFiresThatFractionAfterTheLastMovement) {
    model.set_autorun_seconds("0.5");
    loop.run_for(0.1);
    nudge();
    loop.run_for(0.4);
    EXPECT_FALSE(running());
    loop.run_for(0.3);
    EXPECT_TRUE(running());
    EXPECT_EQ(model.controls().autorun_seconds, "1");
}

TEST_F(RunTest, AutorunDisabledNeverFiresAndKeepsTheOldReading) {
    model.set_autorun_disabled(1);
    loop.run_for(60);
    EXPECT_FALSE(running());
    EXPECT_EQ(model.state().last_x, 0);  // never updated while disabled
    model.set_autorun_disabled(0);
    loop.run_for(0.1);  // the next tick compares with the old values: a movement
    EXPECT_EQ(model.state().last_x, 100);
    loop.run_for(19.8);
    EXPECT_FALSE(running());
    loop.run_for(0.4);
    EXPECT_TRUE(running());
}

TEST_F(RunTest, RunButtonMinimisesStartsTheTickAndLeavesTheIdleWatchOn) {
    loop.run_for(1);
    model.start_run();
    EXPECT_TRUE(running());
    EXPECT_TRUE(model.controls().idle_watch.enabled);
    EXPECT_EQ(window(), WindowState::Minimised);
    EXPECT_EQ(desktop.beeps(), 0);
}

TEST_F(RunTest, ButtonRunWithMoverOffIsRestartedByTheAutorun) {
    model.set_mover_enabled(0);
    loop.run_for(1);
    model.start_run();
    loop.run_for(18.9);  // 20 s after the last movement the idle watch saw, at its first tick
    EXPECT_TRUE(model.controls().idle_watch.enabled);
    ASSERT_TRUE(loop.run_until([&] { return !model.controls().idle_watch.enabled; }, 1));
    EXPECT_TRUE(running());
    EXPECT_EQ(desktop.beeps(), 1);  // the autorun's beep; the run did not stop
    EXPECT_EQ(model.state().click_step, -1);
}

TEST_F(RunTest, ButtonRunWithMoverOnKeepsTheIdleWatchSeeingMovement) {
    loop.run_for(1);
    model.start_run();
    loop.run_for(60);
    EXPECT_TRUE(model.controls().idle_watch.enabled);
    EXPECT_TRUE(running());
    EXPECT_EQ(desktop.beeps(), 0);
}

TEST_F(RunTest, MovementDuringTheGraceSecondDoesNotStopTheRun) {
    model.set_mover_enabled(0);
    model.start_run();
    loop.run_for(0.9, [&] { nudge(); });
    EXPECT_TRUE(running());
    loop.run_for(0.5);  // resting now: the first check compares with the last reading
    EXPECT_TRUE(running());
}

TEST_F(RunTest, UserMovementAfterTheGraceSecondStopsTheRun) {
    for (int16_t mover : {0, 1}) {
        testing::FakeDesktop d;
        d.cursor = {100, 100};
        MainWindowModel m(d, windows);
        m.start_up();
        m.set_mover_enabled(mover);
        testing::TimerLoop l(m, d);
        m.start_run();
        l.run_for(1.5);
        ASSERT_TRUE(m.controls().run_ticker.enabled) << "mover " << mover;
        d.cursor.y += 1;
        l.run_for(0.05);
        EXPECT_FALSE(m.controls().run_ticker.enabled) << "mover " << mover;
        EXPECT_TRUE(m.controls().idle_watch.enabled);
        EXPECT_EQ(m.controls().window_state, WindowState::Normal);
        EXPECT_EQ(d.beeps(), 1);
        // The next autorun comes the autorun seconds later, without the start-up's extra seconds.
        EXPECT_DOUBLE_EQ(m.state().autorun_at, clock_now(d.clock()) + 20);
    }
}

TEST_F(RunTest, MaximisedWindowReturnsToNormalAtTheNextIdleTick) {
    model.set_window_state(WindowState::Maximised);
    loop.run_for(0.1);
    EXPECT_EQ(window(), WindowState::Normal);
    model.set_window_state(WindowState::Minimised);
    loop.run_for(0.3);
    EXPECT_EQ(window(), WindowState::Minimised);
}

TEST_F(RunTest, ConvertButtonFollowsTheHtmlOptionOnlyWhileTheIdleWatchRuns) {
    model.controls().list_source = ListSource::HtmlList;
    loop.run_for(0.1);
    EXPECT_TRUE(model.controls().convert_enabled);
    model.controls().list_source = ListSource::Disabled;
    loop.run_for(0.1);
    EXPECT_FALSE(model.controls().convert_enabled);

    loop.run_until([&] { return !model.controls().idle_watch.enabled; }, 25);  // autorun
    model.controls().list_source = ListSource::HtmlList;
    loop.run_for(1);
    EXPECT_FALSE(model.controls().convert_enabled);
}

TEST_F(RunTest, ClickAndMoverInTheSameTickDoNotStopTheRun) {
    model.set_clicks_enabled(1);
    model.state().click_active[0] = 1;
    model.state().click_x[0] = 900;
    model.state().click_y[0] = 20;
    model.set_break_text(0, "2");
    model.start_run();
    loop.run_for(5);
    EXPECT_EQ(desktop.clicks().size(), 1U);
    EXPECT_TRUE(running());
}

TEST_F(RunTest, ClickWithTheMoverOffIsNotTakenForTheUser) {
    model.set_mover_enabled(0);
    model.set_clicks_enabled(1);
    model.state().click_active[1] = 1;
    model.state().click_x[1] = 50;
    model.state().click_y[1] = 60;
    model.set_break_text(1, "2");
    model.start_run();
    loop.run_for(5);
    EXPECT_EQ(desktop.clicks(), (std::vector<ScreenPoint>{{50, 60}}));
    EXPECT_TRUE(running());
}

TEST_F(RunTest, ClearingClicksPausesTheCycleAndSettingThemResumesIt) {
    model.set_clicks_enabled(1);
    model.state().click_active[0] = 1;
    model.set_break_text(0, "3");
    model.start_run();
    loop.run_for(1);
    model.set_clicks_enabled(0);
    loop.run_for(5);
    EXPECT_TRUE(desktop.clicks().empty());
    EXPECT_EQ(model.state().click_step, 0);
    model.set_clicks_enabled(1);
    loop.run_for(0.1);
    EXPECT_EQ(desktop.clicks().size(), 1U);
}

TEST_F(RunTest, SecondRunAfterAStopInTheCycleBreakWaitsForTheBreak) {
    model.set_clicks_enabled(1);
    model.state().click_active[5] = 1;
    model.set_break_text(5, "1");
    model.set_break_text(6, "1");  // one minute after the cycle
    model.start_run();
    loop.run_for(3);
    ASSERT_EQ(desktop.clicks().size(), 1U);  // slot 5; the cycle break runs now
    desktop.cursor.x += 5;
    loop.run_for(0.1);
    ASSERT_FALSE(running());
    model.start_run();
    loop.run_for(50);
    EXPECT_EQ(desktop.clicks().size(), 1U);
    loop.run_for(15);
    EXPECT_EQ(desktop.clicks().size(), 2U);
}

TEST_F(RunTest, UnloadStopsEveryTimerWithoutBeepOrSave) {
    model.start_run();
    loop.run_for(2);
    model.unload();
    loop.run_for(2);
    EXPECT_FALSE(model.controls().idle_watch.enabled);
    EXPECT_FALSE(model.controls().run_ticker.enabled);
    EXPECT_EQ(desktop.beeps(), 0);
}

}  // namespace
}  // namespace pelmorand
