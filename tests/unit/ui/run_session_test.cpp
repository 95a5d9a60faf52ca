// Runs on a desktop whose pointer needs a granted session (Wayland's portals): the session opens
// with the run and closes with it, nothing happens before it is granted, its failures end the run
// as the user's movement does and say why (the autorun then waits for RUN), and the autorun waits
// on the session's idle time.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "engine/deadlines.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/recording_windows.h"
#include "tests/support/timer_loop.h"
#include "ui/main_window_model.h"

namespace pelmorand {
namespace {

class FakeRunSession final : public RunSession {
public:
    void begin() override { ++begun; }
    void end() override {
        ++ended;
        granted = false;
    }
    bool ready() override { return granted; }
    std::optional<std::string> take_failure() override {
        std::optional<std::string> taken = failure;
        failure.reset();
        return taken;
    }
    std::optional<double> idle_seconds() override { return idle; }
    std::optional<std::string> waiting_for_desktop() override { return waiting; }

    int begun = 0;
    int ended = 0;
    bool granted = false;
    std::optional<std::string> failure;
    std::optional<double> idle;
    std::optional<std::string> waiting;  // the desktop is still asked whether it serves runs
};

class RunSessionTest : public ::testing::Test {
protected:
    static Desktop with_session(testing::FakeDesktop& fake, RunSession& session) {
        Desktop desktop = fake.bundle();
        desktop.run_session = &session;
        return desktop;
    }

    void SetUp() override {
        desktop.cursor = {100, 100};
        std::ofstream(desktop.folder + "/defaultlinks.txt") << "http://a.example.org/\r\nhttp://b.example.org/\r\nhttp://c.example.org/\r\n";
        model.start_up();
        model.set_autorun_disabled(1);
        model.controls().list_source = ListSource::DefaultList;
        model.set_link_interval("1");
    }

    bool running() const { return model.controls().run_ticker.enabled; }

    // RUN, the grant, and after the grace second the user's hand on the mouse.
    void run_by_hand_until_the_user_moves() {
        model.start_run();
        session.granted = true;
        loop.run_for(1.5);
        desktop.cursor = {7, 7};
        loop.run_for(0.1);
    }

    testing::FakeDesktop desktop;
    FakeRunSession session;
    testing::RecordingWindows windows;
    MainWindowModel model{with_session(desktop, session), windows};
    testing::TimerLoop loop{model, desktop};
};

TEST_F(RunSessionTest, NothingMovesClicksOrOpensUntilTheSessionIsGranted) {
    model.set_clicks_enabled(1);
    model.state().click_active[0] = 1;
    model.set_break_text(0, "0");
    loop.run_for(0.2);  // the window is ready: a run loads its list
    model.start_run();
    EXPECT_EQ(session.begun, 1);
    loop.run_for(5);
    EXPECT_TRUE(running());
    EXPECT_TRUE(desktop.moves().empty());
    EXPECT_TRUE(desktop.clicks().empty());
    EXPECT_TRUE(desktop.urls().empty());

    session.granted = true;
    loop.run_for(2);
    EXPECT_FALSE(desktop.moves().empty());
    EXPECT_EQ(desktop.clicks().size(), 1U);
    EXPECT_FALSE(desktop.urls().empty());
}

TEST_F(RunSessionTest, TheGraceSecondCountsFromTheGrant) {
    model.start_run();
    loop.run_for(3);  // the user answers the desktop's dialog, moving the mouse
    session.granted = true;
    loop.run_for(0.5, [&] { desktop.cursor.x += 1; });
    EXPECT_TRUE(running());
    loop.run_for(1.0, [&] { desktop.cursor.x += 1; });
    EXPECT_FALSE(running());
}

TEST_F(RunSessionTest, TheCircleIsCentredOnTheMonitorTheUserShared) {
    desktop.monitor = {1920, 0, 2560, 1440};  // known only once the session is granted
    model.start_run();
    loop.run_for(0.2);
    EXPECT_EQ(model.state().center_x, 512);
    session.granted = true;
    loop.run_for(0.1);
    EXPECT_EQ(model.state().center_x, 1920 + 1280);
    EXPECT_EQ(model.state().center_y, 720);
    EXPECT_EQ(model.state().max_radius, 648);
}

TEST_F(RunSessionTest, AFailedSessionEndsTheRunLikeTheUsersMovementAndSaysWhy) {
    const struct {
        const char* name;
        bool granted_first;  // else refused in the dialog
        std::string why;
    } cases[] = {
        {"refused dialog", false, "You did not allow it."},
        {"portal gone mid-run", true, "The portal stopped."},
        {"ended without a message", true, ""},
    };
    for (const auto& c : cases) {
        testing::FakeDesktop d;
        FakeRunSession s;
        MainWindowModel m(with_session(d, s), windows);
        m.start_up();
        m.set_autorun_disabled(1);
        testing::TimerLoop l(m, d);
        m.start_run();
        s.granted = c.granted_first;
        l.run_for(2);
        d.clear_events();
        s.granted = false;
        s.failure = c.why;
        l.run_for(0.05);
        EXPECT_FALSE(m.controls().run_ticker.enabled) << c.name;
        EXPECT_TRUE(m.controls().idle_watch.enabled) << c.name;
        EXPECT_EQ(m.controls().window_state, WindowState::Normal) << c.name;
        EXPECT_EQ(d.beeps(), 1) << c.name;
        EXPECT_EQ(s.ended, 1) << c.name;
        if (c.why.empty()) {
            EXPECT_TRUE(d.message_boxes().empty()) << c.name;
        } else {
            ASSERT_EQ(d.message_boxes().size(), 1U) << c.name;
            EXPECT_EQ(d.message_boxes()[0].text, c.why) << c.name;
        }
        EXPECT_TRUE(d.moves().empty()) << c.name;
    }
}

TEST_F(RunSessionTest, AfterTheDesktopEndedASessionTheAutorunWaitsForRunByHand) {
    model.set_autorun_disabled(0);  // after 20 seconds, and 3 more at start-up
    session.idle = 600;
    loop.run_for(23.1);
    ASSERT_TRUE(running());
    session.failure = "You did not allow it.";
    loop.run_for(0.05);
    ASSERT_FALSE(running());
    // Left alone, the program asks no more.
    loop.run_for(60);
    EXPECT_FALSE(running());
    EXPECT_EQ(session.begun, 1);
    // RUN asks again, and the autorun works as before once that run is over.
    run_by_hand_until_the_user_moves();
    ASSERT_FALSE(running());
    loop.run_for(20.1);
    EXPECT_TRUE(running());
    EXPECT_EQ(session.begun, 3);
}

TEST_F(RunSessionTest, TheUsersMovementAndTheWindowsCloseEndTheSession) {
    run_by_hand_until_the_user_moves();
    EXPECT_FALSE(running());
    EXPECT_EQ(session.ended, 1);
    model.unload();
    EXPECT_EQ(session.ended, 2);
}

TEST_F(RunSessionTest, TheAutorunComesItsSecondsAfterTheSessionsLastInput) {
    model.set_autorun_disabled(0);
    model.set_autorun_seconds("10");
    // The pointer never seems to move (no stream between runs): the session's idle time decides.
    session.idle = 0;
    loop.run_for(20, [&] { *session.idle = 0; });  // the user types all along
    EXPECT_FALSE(running());
    session.idle = 0;
    loop.run_for(9.5, [&] { *session.idle += 0.01; });
    EXPECT_FALSE(running());
    loop.run_for(0.6, [&] { *session.idle += 0.01; });
    EXPECT_TRUE(running());
    EXPECT_EQ(session.begun, 1);
}

TEST_F(RunSessionTest, AnIdleSessionAtStartStillWaitsTheStartUpSeconds) {
    model.set_autorun_disabled(0);  // after 20 seconds, and 3 more at start-up
    session.idle = 600;             // away for ten minutes already
    loop.run_for(22.9);
    EXPECT_FALSE(running());
    loop.run_for(0.2);
    EXPECT_TRUE(running());
}

TEST_F(RunSessionTest, WhileTheDesktopIsStillAskedTheAutorunWaitsAndComesAfterTheAnswer) {
    session.waiting = "Asking the desktop.";
    model.set_autorun_seconds("1");
    model.set_autorun_disabled(0);
    loop.run_for(25);  // past the autorun and the start-up's extra seconds
    EXPECT_FALSE(running());
    EXPECT_EQ(session.begun, 0);
    EXPECT_EQ(model.controls().window_state, WindowState::Normal);
    EXPECT_NE(model.controls().run_waiting_reason.find("Asking the desktop."), std::string::npos)
        << model.controls().run_waiting_reason;

    session.waiting.reset();
    loop.run_for(0.2);
    EXPECT_TRUE(running());
    EXPECT_EQ(session.begun, 1);
    EXPECT_EQ(model.controls().run_waiting_reason, "");
}

TEST_F(RunSessionTest, RunPressedWhileTheDesktopIsStillAskedStartsOnceItAnswered) {
    session.waiting = "Asking the desktop.";
    loop.run_for(0.2);
    model.start_run();
    EXPECT_FALSE(running());
    EXPECT_EQ(session.begun, 0);
    EXPECT_NE(model.controls().run_waiting_reason.find("RUN was pressed"), std::string::npos)
        << model.controls().run_waiting_reason;
    loop.run_for(3);
    EXPECT_FALSE(running());

    session.waiting.reset();
    loop.run_for(0.2);
    EXPECT_TRUE(running());
    EXPECT_EQ(session.begun, 1);
    EXPECT_EQ(model.controls().window_state, WindowState::Minimised);
    EXPECT_TRUE(model.controls().idle_watch.enabled) << "a run by hand keeps the idle watch on";
}

}  // namespace
}  // namespace pelmorand
