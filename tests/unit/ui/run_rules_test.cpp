// The rules a run follows beyond the window: keeping the session awake, the lock, working hours,
// and the requests the command line sends. Driven through the main window model with the timers
// played against a fake clock, whose local time starts on a Monday at 10:00.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fake_desktop.h"
#include "tests/support/recording_windows.h"
#include "tests/support/timer_loop.h"
#include "tests/unit/settings/temp_folder.h"
#include "ui/main_window_model.h"

namespace pelmorand {
namespace {

constexpr double kHour = 3600;
const std::vector<std::string> kHeldThenReleased{"hold", "release"};

class RunRulesTest : public ::testing::Test {
public:  // the endings in the table below reach in
    void SetUp() override {
        desktop.cursor = {100, 100};
        model.start_up();
    }

    bool running() const { return model.controls().run_ticker.enabled; }
    void nudge() { desktop.cursor.x += 1; }
    void follow(const Preferences& p) { model.set_preferences(p); }
    // Working hours on, Monday to Friday from `from` to `to` o'clock.
    void working_hours(int from, int to) {
        Preferences p = model.preferences();
        p.working_hours.enabled = true;
        p.working_hours.from_minute = from * 60;
        p.working_hours.to_minute = to * 60;
        follow(p);
    }
    // Moves the clock on to the given hour of the fake's day (0 is Monday midnight).
    void idle_until(double seconds_since_monday) {
        loop.run_for(seconds_since_monday - desktop.now);
    }

    testing::FakeDesktop desktop;
    testing::RecordingWindows windows;
    MainWindowModel model{desktop, windows};
    testing::TimerLoop loop{model, desktop};
};

// --- Keeping the session awake ---

struct Ending {
    const char* name;
    std::function<void(RunRulesTest&)> end;
};

class KeepAwakeLifetime : public RunRulesTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(KeepAwakeLifetime, IsTakenAtTheStartAndGivenBackAtTheEnd) {
    working_hours(8, 18);
    model.start_run();
    EXPECT_EQ(desktop.keep_awake_calls, std::vector<std::string>{"hold"});
    loop.run_for(2);
    ASSERT_TRUE(running());
    GetParam().end(*this);
    EXPECT_FALSE(running());
    EXPECT_EQ(desktop.keep_awake_calls, kHeldThenReleased);
    loop.run_for(1);
    EXPECT_EQ(desktop.keep_awake_calls, kHeldThenReleased);  // released once
}

INSTANTIATE_TEST_SUITE_P(
    Endings, KeepAwakeLifetime,
    ::testing::Values(
        Ending{"UserMovement", [](RunRulesTest& t) { t.loop.run_for(0.2, [&] { t.nudge(); }); }},
        Ending{"Lock",
               [](RunRulesTest& t) {
                   t.desktop.session_locked = true;
                   t.loop.run_for(0.2);
               }},
        Ending{"EndOfWorkingHours", [](RunRulesTest& t) { t.idle_until(18 * kHour + 0.2); }},
        Ending{"StopRequest", [](RunRulesTest& t) { EXPECT_TRUE(t.model.request_stop()); }},
        Ending{"WindowClosed", [](RunRulesTest& t) { t.model.unload(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunRulesTest, KeepAwakeOffTakesNothing) {
    Preferences p;
    p.keep_awake = false;
    follow(p);
    model.start_run();
    loop.run_for(2);
    model.request_stop();
    EXPECT_TRUE(desktop.keep_awake_calls.empty());
}

TEST_F(RunRulesTest, KeepAwakeFollowsAChangeDuringARun) {
    model.start_run();
    Preferences p;
    p.keep_awake = false;
    follow(p);
    EXPECT_EQ(desktop.keep_awake_calls, kHeldThenReleased);
    model.request_stop();
    EXPECT_EQ(desktop.keep_awake_calls, kHeldThenReleased);
}

// --- The lock ---

TEST_F(RunRulesTest, ALockEndsTheRunWithoutTheBeep) {
    model.start_run();
    loop.run_for(2);
    desktop.session_locked = true;
    loop.run_for(0.1);
    EXPECT_FALSE(running());
    EXPECT_EQ(desktop.beeps(), 0);
    EXPECT_EQ(model.controls().window_state, WindowState::Normal);
}

TEST_F(RunRulesTest, NoAutorunWhileLockedAndTheFullWaitAfterTheUnlock) {
    desktop.session_locked = true;
    loop.run_for(120);
    EXPECT_FALSE(running());
    EXPECT_EQ(model.status_line(), "idle");
    desktop.session_locked = false;
    loop.run_for(19.8);
    EXPECT_FALSE(running());
    EXPECT_TRUE(loop.run_until([&] { return running(); }, 0.5));
}

TEST_F(RunRulesTest, LockIgnoredWhenThePreferenceIsOff) {
    Preferences p;
    p.stop_on_lock = false;
    follow(p);
    desktop.session_locked = true;
    EXPECT_TRUE(loop.run_until([&] { return running(); }, 25));
    loop.run_for(2);
    EXPECT_TRUE(running());
}

TEST_F(RunRulesTest, ARunAskedForWhileLockedGoesOnUntilTheNextLock) {
    desktop.session_locked = true;
    loop.run_for(1);
    EXPECT_EQ(model.request_run(), MainWindowModel::RunRequest::Started);
    loop.run_for(2);
    EXPECT_TRUE(running());
    desktop.session_locked = false;
    loop.run_for(0.1);
    desktop.session_locked = true;
    loop.run_for(0.1);
    EXPECT_FALSE(running());
}

// --- Working hours ---

TEST_F(RunRulesTest, NoAutorunOutsideTheHours) {
    working_hours(11, 12);  // it is 10:00
    loop.run_for(kHour - 1);
    EXPECT_FALSE(running());
    EXPECT_EQ(model.status_line(), "idle");
    EXPECT_TRUE(loop.run_until([&] { return running(); }, 25));  // 11:00 and 20 s
}

TEST_F(RunRulesTest, AnAutorunRunEndsAtTheEndOfTheHoursWithoutTheBeep) {
    working_hours(8, 11);
    ASSERT_TRUE(loop.run_until([&] { return running(); }, 25));
    const int beeps_at_start = desktop.beeps();
    idle_until(11 * kHour - 1);
    EXPECT_TRUE(running());
    loop.run_for(1.1);
    EXPECT_FALSE(running());
    EXPECT_EQ(desktop.beeps(), beeps_at_start);
    loop.run_for(60);
    EXPECT_FALSE(running());  // and no autorun after it
}

TEST_F(RunRulesTest, RunByHandWorksOutsideTheHours) {
    working_hours(11, 12);
    model.start_run();
    loop.run_for(30);
    EXPECT_TRUE(running());
}

TEST_F(RunRulesTest, AcrossMidnightRunsFromAMondayEveningIntoTuesday) {
    Preferences p;
    p.working_hours = {true, {true, false, false, false, false, false, false}, 22 * 60, 6 * 60};
    follow(p);
    idle_until(22 * kHour - 5);
    EXPECT_FALSE(running());
    EXPECT_TRUE(loop.run_until([&] { return running(); }, 30));
    idle_until(30 * kHour - 0.5);  // Tuesday 05:59:59.5
    EXPECT_TRUE(running());
    loop.run_for(1);
    EXPECT_FALSE(running());
    idle_until(47 * kHour);  // Tuesday 23:00: Tuesday is not ticked
    EXPECT_FALSE(running());
}

// --- Requests from the command line ---

TEST_F(RunRulesTest, StatusLineFollowsTheProgram) {
    loop.run_for(0.5);
    EXPECT_EQ(model.status_line(), "autorun in 20 s");
    model.set_autorun_disabled(1);
    loop.run_for(0.2);
    EXPECT_EQ(model.status_line(), "autorun off");
    EXPECT_EQ(model.request_run(), MainWindowModel::RunRequest::Started);
    EXPECT_EQ(model.status_line(), "running since 10:00:00");
    EXPECT_EQ(model.request_run(), MainWindowModel::RunRequest::AlreadyRunning);
    EXPECT_TRUE(model.request_stop());
    EXPECT_FALSE(model.request_stop());
    EXPECT_EQ(model.status_line(), "autorun off");
}

TEST_F(RunRulesTest, RunRequestIsRefusedWhileACaptureWaitsForEnter) {
    model.start_capture(0);
    EXPECT_EQ(model.request_run(), MainWindowModel::RunRequest::CapturePending);
    EXPECT_FALSE(running());
    EXPECT_EQ(model.status_line(), "idle");
}

TEST_F(RunRulesTest, StopRequestEndsTheRunWithoutTheBeep) {
    model.start_run();
    loop.run_for(2);
    EXPECT_TRUE(model.request_stop());
    EXPECT_EQ(desktop.beeps(), 0);
    EXPECT_EQ(model.controls().window_state, WindowState::Normal);
}

// --- pelmorand.ini at start-up ---

TEST(PreferencesAtStartUp, AreReadFromTheProgramFolderAndProblemsReported) {
    testing::FakeDesktop desktop;
    testing::ScopedEnv config_home{testing::kConfigHomeVariable, desktop.folder + "/config"};
    testing::write_file(desktop.folder + "/pelmorand.ini", "keep_awake=0\nworking_to=25:00\n");
    testing::RecordingWindows windows;
    MainWindowModel model{desktop, windows};
    model.start_up();
    EXPECT_FALSE(model.preferences().keep_awake);
    ASSERT_EQ(model.preference_problems().size(), 1u);
    EXPECT_NE(model.preference_problems()[0].find("working_to=25:00"), std::string::npos);

    Preferences p = model.preferences();
    p.tray_icon = false;
    std::string error;
    ASSERT_TRUE(model.set_preferences(p, &error)) << error;
    MainWindowModel again{desktop, windows};
    again.start_up();
    EXPECT_EQ(again.preferences(), p);
    EXPECT_TRUE(again.preference_problems().empty());
}

}  // namespace
}  // namespace pelmorand
