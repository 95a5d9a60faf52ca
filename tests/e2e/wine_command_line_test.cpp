// pelmorand.exe's command line under Wine on the private X server: later starts from a Unix
// shell steer the running copy through its named pipe (--run, --stop, --status, --quit) and read
// the answer on their standard output; with no copy running, --status and --stop say so and
// --run starts one that runs. The usage and help as the other options print them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/wait.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

class WineCommandLineTest : public RunningProgramTest {
protected:
    void TearDown() override {
        if (program_ && program_->running()) ask({"--quit"});
        RunningProgramTest::TearDown();
    }

    struct Answer {
        int status = -1;  // -1: it did not end in time
        std::string output;
    };
    // Runs another start of the program with `arguments`, as a shell user would in the same
    // session, and waits for it to end.
    Answer ask(const std::vector<std::string>& arguments) {
        ProgramUnderTest other;
        ProgramUnderTest::Launch launch;
        launch.arguments = arguments;
        other.start(launch);
        if (!wait_until([&] { return !other.running(); }, 30s)) return {-1, other.output()};
        const int status = other.exit_status();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, other.output()};
    }
    // --status answers 0 with exactly `line`.
    ::testing::AssertionResult status_is(const std::string& line) {
        const Answer a = ask({"--status"});
        if (a.status == 0 && a.output == line + "\n") return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "--status ended with " << a.status << " and printed '" << a.output << "'";
    }
    ::testing::AssertionResult status_starts_with(const std::string& words) {
        const Answer a = ask({"--status"});
        if (a.status == 0 && a.output.rfind(words, 0) == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "--status ended with " << a.status << " and printed '" << a.output << "'";
    }
};

TEST_F(WineCommandLineTest, TheCommandLineSteersTheRunningCopy) {
    given_settings({.autorun_disabled = true, .info_window_hidden = true});
    start_and_wait_for_window();
    EXPECT_TRUE(status_is("autorun off"));

    const Answer run = ask({"--run"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(main_window_minimises(20s)) << "--run did not start a run";
    EXPECT_TRUE(status_starts_with("running since "));

    const Answer stop = ask({"--stop"});
    EXPECT_EQ(stop.status, 0) << stop.output;
    EXPECT_TRUE(window_settles(kMainWindowTitle)) << "--stop did not bring the window back";
    EXPECT_TRUE(status_is("autorun off"));
    expect_bells(0, "a stop from the command line is not the user's movement");

    const std::optional<std::string> surf_ini = program_->read_file("surf.ini");
    const Answer quit = ask({"--quit"});
    EXPECT_EQ(quit.status, 0) << quit.output;
    EXPECT_TRUE(wait_until([&] { return !program_->running(); }, 20s)) << "--quit left it running";
    EXPECT_TRUE(WIFEXITED(program_->exit_status()) && WEXITSTATUS(program_->exit_status()) == 0);
    EXPECT_EQ(program_->read_file("surf.ini"), surf_ini) << "--quit saved the settings";

    const Answer after = ask({"--status"});
    EXPECT_EQ(after.status, 3) << after.output;
    EXPECT_EQ(after.output, "not running\n");
}

TEST_F(WineCommandLineTest, WithNoCopyRunningStatusAndStopSaySoAndRunStartsOneThatRuns) {
    for (const char* option : {"--status", "--stop", "--quit"}) {
        const Answer a = ask({option});
        EXPECT_EQ(a.status, 3) << option << ": " << a.output;
        EXPECT_EQ(a.output, "not running\n") << option;
    }
    given_settings({.autorun_disabled = true, .info_window_hidden = true});
    ProgramUnderTest::Launch launch;
    launch.arguments = {"--run"};
    program_->start(launch);
    EXPECT_TRUE(main_window_minimises(30s)) << "the copy --run started does not run";
    EXPECT_TRUE(status_starts_with("running since "));
    EXPECT_EQ(ask({"--quit"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return !program_->running(); }, 20s));
}

TEST_F(WineCommandLineTest, RunIsRefusedWhileAPositionWaitsForEnter) {
    given_settings({.autorun_disabled = true, .info_window_hidden = true});
    start_and_wait_for_window();
    ASSERT_TRUE(start_capture(0));
    const Answer run = ask({"--run"});
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_NE(run.output.find("waits for Enter"), std::string::npos) << run.output;
    EXPECT_TRUE(status_is("autorun off")) << "the refused --run started a run";
}

TEST_F(WineCommandLineTest, HelpListsTheRequestsAndAnUnknownOptionGetsTheUsage) {
    const Answer help = ask({"--help"});
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_EQ(help.output.rfind("Usage: pelmorand [--run | --stop | --status | --quit]", 0), 0U)
        << help.output;
    EXPECT_NE(help.output.find("%APPDATA%"), std::string::npos) << help.output;

    const Answer bogus = ask({"--bogus"});
    EXPECT_EQ(bogus.status, 2) << bogus.output;
    EXPECT_NE(bogus.output.find("unknown argument '--bogus'"), std::string::npos) << bogus.output;
    EXPECT_NE(bogus.output.find("Usage: pelmorand"), std::string::npos) << bogus.output;
}

}  // namespace
}  // namespace pelmorand::e2e
