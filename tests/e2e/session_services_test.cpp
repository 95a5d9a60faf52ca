// The program and the desktop's session services, on the private X session with a stand-in
// org.freedesktop.ScreenSaver service on a private session bus (stand-ins/screensaver_service.py)
// that records what the program asks: the session is kept awake during a run and let go after
// it; a lock ends the run and holds the autorun; and the command line steers the running copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/wait.h"

extern char** environ;

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

// The stand-in service, started for one test and ended with it (by its process id).
class ScreenSaverStandIn {
public:
    explicit ScreenSaverStandIn(const std::string& log) : log_(log) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, out[1], 1);
        posix_spawn_file_actions_addclose(&files, out[0]);
        const std::string script = PELMORAND_E2E_STAND_INS "/screensaver_service.py";
        std::vector<char*> argv{const_cast<char*>("/usr/bin/python3"),
                                const_cast<char*>(script.c_str()), const_cast<char*>(log_.c_str()),
                                nullptr};
        if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
        ::close(out[1]);
        // The address comes once the service owns its name; nothing comes when it fails.
        char c = 0;
        while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        ::close(out[0]);
    }
    ~ScreenSaverStandIn() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }
    // The desktop reports the screen locked (true) or unlocked (false).
    void report_lock(bool locked) { ::kill(pid_, locked ? SIGUSR1 : SIGUSR2); }
    // The calls received so far, a line each.
    std::vector<std::string> calls() const {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("GetActive", 0) != 0 && line.rfind("ActiveChanged", 0) != 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

private:
    std::string log_;
    pid_t pid_ = -1;
    std::string address_;
};

// Whether the calls are exactly: one Inhibit by Pelmorand, then, when `released`, the UnInhibit
// of its cookie.
::testing::AssertionResult inhibited(const std::vector<std::string>& calls, bool released) {
    std::ostringstream all;
    for (const std::string& c : calls) all << "[" << c << "] ";
    if (calls.empty() || calls[0].rfind("Inhibit Pelmorand ", 0) != 0) {
        return ::testing::AssertionFailure() << "no Inhibit first: " << all.str();
    }
    const std::string cookie = calls[0].substr(calls[0].rfind(' ') + 1);
    const std::vector<std::string> expected =
        released ? std::vector<std::string>{calls[0], "UnInhibit " + cookie}
                 : std::vector<std::string>{calls[0]};
    if (calls != expected) {
        return ::testing::AssertionFailure() << "calls: " << all.str();
    }
    return ::testing::AssertionSuccess();
}

class SessionServicesTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        service_ = std::make_unique<ScreenSaverStandIn>(program_->folder() + "/screensaver.log");
        ASSERT_FALSE(service_->address().empty())
            << "the stand-in service did not start (/usr/bin/python3 with python3-gi and "
               "dbus-daemon are needed)";
    }
    void TearDown() override {
        if (program_ && program_->running()) ask("--quit");
        service_.reset();
        RunningProgramTest::TearDown();
    }

    std::vector<std::string> session_environment() const {
        return {"DBUS_SESSION_BUS_ADDRESS=" + service_->address()};
    }
    void start_on_the_bus(std::vector<std::string> arguments = {}) {
        ProgramUnderTest::Launch launch;
        launch.extra_environment = session_environment();
        launch.arguments = std::move(arguments);
        program_->start(launch);
        ASSERT_TRUE(window_settles(kMainWindowTitle));
    }

    struct Answer {
        int status = -1;
        std::string output;
    };
    // Runs another start of the program with `option`, as a shell user would in the same
    // session, and waits for it to end.
    Answer ask(const std::string& option) {
        ProgramUnderTest other;
        ProgramUnderTest::Launch launch;
        launch.extra_environment = session_environment();
        launch.extra_environment.push_back("XDG_RUNTIME_DIR=" + program_->folder() + "/runtime");
        launch.arguments = {option};
        other.start(launch);
        if (!wait_until([&] { return !other.running(); }, 10s)) return {};
        const int status = other.exit_status();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, other.output()};
    }
    bool status_says(const std::string& words) {
        const Answer a = ask("--status");
        return a.status == 0 && a.output.find(words) != std::string::npos;
    }

    std::unique_ptr<ScreenSaverStandIn> service_;
};

TEST_F(SessionServicesTest, TheSessionIsKeptAwakeDuringARunAndLetGoAfterIt) {
    given_settings({.autorun_disabled = true, .info_window_hidden = true});
    start_on_the_bus();
    EXPECT_TRUE(service_->calls().empty());
    click_run();
    ASSERT_TRUE(main_window_minimises());
    EXPECT_TRUE(wait_until([&] { return !service_->calls().empty(); }, 5s));
    EXPECT_TRUE(inhibited(service_->calls(), false));
    ASSERT_TRUE(move_the_mouse_until_the_run_stops());
    EXPECT_TRUE(wait_until([&] { return service_->calls().size() >= 2; }, 5s));
    EXPECT_TRUE(inhibited(service_->calls(), true));
}

TEST_F(SessionServicesTest, ALockEndsTheRunWithoutTheBellAndHoldsTheAutorun) {
    given_settings({.autorun_seconds = "2", .info_window_hidden = true});
    start_on_the_bus();
    ASSERT_TRUE(main_window_minimises(20s)) << "the autorun did not start a run";
    ASSERT_TRUE(wait_until([&] { return !service_->calls().empty(); }, 5s));
    service_->report_lock(true);
    EXPECT_TRUE(window_settles(kMainWindowTitle)) << "the lock did not end the run";
    EXPECT_TRUE(wait_until([&] { return service_->calls().size() >= 2; }, 5s));
    EXPECT_TRUE(inhibited(service_->calls(), true));
    expect_bells(1, "the autorun's start rings; the lock's end does not");
    // Locked for far longer than the autorun's seconds: no run.
    EXPECT_TRUE(status_says("idle"));
    // Twice the autorun's seconds: the window stays up.
    EXPECT_FALSE(wait_until([&] { return !main_window().shown_normal(); }, 4s))
        << "an autorun started while locked";
    EXPECT_TRUE(status_says("idle"));
    service_->report_lock(false);
    EXPECT_TRUE(wait_until([&] { return status_says("autorun in"); }, 5s));
}

TEST_F(SessionServicesTest, TheCommandLineSteersTheRunningCopy) {
    given_settings({.autorun_disabled = true, .info_window_hidden = true});
    start_on_the_bus();
    EXPECT_TRUE(status_says("autorun off"));
    const Answer run = ask("--run");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(main_window_minimises());
    EXPECT_TRUE(status_says("running since "));
    const Answer stop = ask("--stop");
    EXPECT_EQ(stop.status, 0) << stop.output;
    EXPECT_TRUE(window_settles(kMainWindowTitle));
    EXPECT_TRUE(status_says("autorun off"));
    EXPECT_TRUE(inhibited(service_->calls(), true));
    expect_bells(0, "a stop from the command line is not the user's movement");

    const std::optional<std::string> surf_ini = program_->read_file("surf.ini");
    const Answer quit = ask("--quit");
    EXPECT_EQ(quit.status, 0) << quit.output;
    EXPECT_TRUE(wait_until([&] { return !program_->running(); }, 10s)) << "--quit left it running";
    EXPECT_TRUE(WIFEXITED(program_->exit_status()) && WEXITSTATUS(program_->exit_status()) == 0);
    EXPECT_EQ(program_->read_file("surf.ini"), surf_ini) << "--quit saved the settings";

    const Answer status = ask("--status");
    EXPECT_EQ(status.status, 3) << status.output;
    EXPECT_NE(status.output.find("not running"), std::string::npos) << status.output;
    EXPECT_EQ(ask("--stop").status, 3);
}

TEST_F(SessionServicesTest, RunWithNoCopyRunningStartsOneThatRuns) {
    given_settings({.autorun_disabled = true, .info_window_hidden = true});
    ProgramUnderTest::Launch launch;
    launch.extra_environment = session_environment();
    launch.arguments = {"--run"};
    program_->start(launch);
    EXPECT_TRUE(main_window_minimises(20s));
    EXPECT_TRUE(status_says("running since "));
    EXPECT_TRUE(wait_until([&] { return !service_->calls().empty(); }, 5s));
    EXPECT_TRUE(inhibited(service_->calls(), false));
    EXPECT_EQ(ask("--quit").status, 0);
    EXPECT_TRUE(wait_until([&] { return !program_->running(); }, 10s));
    EXPECT_TRUE(wait_until([&] { return service_->calls().size() >= 2; }, 5s));
    EXPECT_TRUE(inhibited(service_->calls(), true)) << "--quit did not let the session go";
}

TEST_F(SessionServicesTest, RunIsRefusedWhileAPositionWaitsForEnter) {
    given_settings({.autorun_disabled = true, .info_window_hidden = true});
    start_on_the_bus();
    ASSERT_TRUE(start_capture(0));
    const Answer run = ask("--run");
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_NE(run.output.find("waits for Enter"), std::string::npos) << run.output;
    EXPECT_TRUE(service_->calls().empty()) << "a refused run kept the session awake";
}

}  // namespace
}  // namespace pelmorand::e2e
