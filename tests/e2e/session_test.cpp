// How the real program meets sessions it cannot serve: a Wayland session that offers an X11
// display through XWayland, and an X server that goes away under the running program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/scratch_x_server.h"
#include "tests/e2e/support/settings_given.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

struct WaylandCase {
    const char* name;
    std::string variable;  // "NAME=value" that marks the session as Wayland
};

// Without XWayland there is no display to show a box on: the reason goes to stderr.
using WaylandWithoutX11Test = RunningProgramTest;

TEST_F(WaylandWithoutX11Test, IsToldWhyOnStderrAndEndsOrderly) {
    ProgramUnderTest::Launch launch;
    launch.display = "";
    launch.extra_environment = {"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM="};
    program_->start(launch);
    ASSERT_TRUE(wait_until([&] { return !program_->running(); }, 10s));
    EXPECT_TRUE(WIFEXITED(program_->exit_status())) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(program_->exit_status()), 1);
    EXPECT_NE(program_->output().find("Wayland"), std::string::npos) << program_->output();
}

void PrintTo(const WaylandCase& c, std::ostream* os) {
    *os << c.name;
}

class WaylandSessionTest : public RunningProgramTest,
                           public ::testing::WithParamInterface<WaylandCase> {};

// The test display stands in for XWayland's: every X11 check would pass on it.
TEST_P(WaylandSessionTest, IsRefusedWithAMessageBoxAndALineOnStderrAndMovesNothing) {
    const std::string written = given_settings({.autorun_seconds = "1"});  // an autorun would
                                                                           // come within seconds
    ProgramUnderTest::Launch launch;
    launch.extra_environment = {GetParam().variable};
    program_->start(launch);

    XWindow box = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            box = user_->find_window(kMainWindowTitle);
            return box != 0 && user_->window_info(box).viewable;
        },
        20s))
        << "no message box appeared";
    const std::string output = program_->output();
    EXPECT_NE(output.find("pelmorand: This is a Wayland session."), std::string::npos) << output;
    EXPECT_NE(output.find("X11 session"), std::string::npos) << output;
    EXPECT_NE(output.find("GNOME on Xorg"), std::string::npos) << output;
    // While the box waits, nothing runs: no autorun moves the pointer (it would have come after
    // four seconds), nothing beeps.
    EXPECT_FALSE(wait_until([&] { return user_->pointer() != kRestingPlace; }, 6s))
        << "the pointer moved to " << user_->pointer();
    EXPECT_EQ(bells_->count(), 0);
    EXPECT_TRUE(program_->running());

    user_->close_window(box);
    ASSERT_TRUE(wait_until([&] { return !program_->running(); }, 10s)) << "still running";
    EXPECT_TRUE(WIFEXITED(program_->exit_status())) << "ended by a signal";
    EXPECT_NE(WEXITSTATUS(program_->exit_status()), 0);
    EXPECT_EQ(user_->pointer(), kRestingPlace);
    EXPECT_FALSE(program_->read_file("surf.ini") != written) << "surf.ini changed";
}

INSTANTIATE_TEST_SUITE_P(Markers, WaylandSessionTest,
                         ::testing::Values(WaylandCase{"wayland_display",
                                                       "WAYLAND_DISPLAY=wayland-0"},
                                           WaylandCase{"session_type", "XDG_SESSION_TYPE=wayland"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GoneCase {
    const char* name;
    bool during_a_run;  // else while the window waits for the autorun
};

void PrintTo(const GoneCase& c, std::ostream* os) {
    *os << c.name;
}

class DisplayGoneTest : public ::testing::TestWithParam<GoneCase> {
protected:
    void SetUp() override {
        if (ProgramUnderTest::built_program().empty()) {
            GTEST_SKIP() << "this build has no program (PELMORAND_GUI off?)";
        }
    }
};

TEST_P(DisplayGoneTest, TheProgramEndsAtOnceWithALineOnStderrAndNoCore) {
    ScratchXServer server({}, "1024x768x24");
    ProgramUnderTest program;
    program.write_file("surf.ini",
                       surf_ini_bytes({.autorun_seconds = GetParam().during_a_run ? "1" : "600"}));
    ProgramUnderTest::Launch launch;
    launch.display = server.display();
    program.start(launch);
    {
        // The test's own connection ends before the server does: Xlib would end the test
        // process on a broken connection.
        XDisplay user(server.display());
        user.move_pointer(30, 30);
        ASSERT_TRUE(wait_until(
            [&] {
                const XWindow window = user.find_window(kMainWindowTitle);
                return window != 0 && user.window_info(window).viewable;
            },
            20s))
            << "the main window did not appear";
        if (GetParam().during_a_run) {
            ASSERT_TRUE(wait_until(
                [&] {
                    return user.pointer() != Point{30, 30};
                },
                20s))
                << "no run moved the pointer";
        }
    }
    server.kill_now();
    ASSERT_TRUE(wait_until([&] { return !program.running(); }, 5s))
        << "the program outlived its display:\n"
        << program.output();
    const int status = program.exit_status();
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status)
                                   << (WCOREDUMP(status) ? " with a core dump" : "") << "\n"
                                   << program.output();
    EXPECT_NE(WEXITSTATUS(status), 0);
    // The toolkit's connection or the program's own notices first; either says so in a line.
    const std::string output = program.output();
    EXPECT_TRUE(output.find("The X11 connection broke") != std::string::npos ||
                output.find("the connection to the X display was lost") != std::string::npos)
        << "no line on stderr says why: " << output;
}

INSTANTIATE_TEST_SUITE_P(Moments, DisplayGoneTest,
                         ::testing::Values(GoneCase{"while_idle", false},
                                           GoneCase{"during_a_run", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmorand::e2e
