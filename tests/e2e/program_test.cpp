// The real program on a real X server with openbox, played by XTest: what the user sees of the
// window, the pointer, the bell, surf.ini and the opened links.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/scratch_x_server.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kSurfIniHideInfoLine = 32;
constexpr int kSurfIniAutorunLine = 31;  // line 32, counted from 0
constexpr int kSurfIniListSourceLine = 2;
constexpr int kSurfIniLinkSecondsLine = 1;

class ProgramTest : public RunningProgramTest {
protected:
    Point position1_button() { return control_centre(position_button(0)); }

    // Waits for the mover's first step away from where the user left the pointer, then samples
    // the pointer for a second: every position lies on the mover's circle about the screen
    // centre, at a radius of 10 to 350 pixels in steps of 10.
    void expect_pointer_on_the_spiral(Point left_at) {
        ASSERT_TRUE(wait_until([&] { return user_->pointer() != left_at; }, 5s))
            << "the mover did not move the pointer";
        const Point screen = user_->screen_size();
        const double cx = screen.x / 2;
        const double cy = screen.y / 2;
        std::set<std::pair<int, int>> seen;
        const auto until = std::chrono::steady_clock::now() + 1s;
        while (std::chrono::steady_clock::now() < until) {
            const Point p = user_->pointer();
            seen.insert({p.x, p.y});
            const double r = std::hypot(p.x - cx, p.y - cy);
            EXPECT_NEAR(r, 10 * std::round(r / 10), 1.0) << "at " << p.x << "," << p.y;
            EXPECT_GE(r, 9.0);
            EXPECT_LE(r, 351.0);
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_GE(seen.size(), 5U) << "the pointer hardly moved";
    }

    // Moves the pointer as a user would, again and again, until the run stops and the main
    // window is back. Returns where the pointer was put last.
    Point move_until_the_window_is_restored() {
        Point last = kRestingPlace;
        int step = 0;
        const bool restored = wait_until(
            [&] {
                last = {kRestingPlace.x + step++ % 7, kRestingPlace.y};
                user_->move_pointer(last.x, last.y);
                return main_window().shown_normal();
            },
            10s, 100ms);
        EXPECT_TRUE(restored) << "moving the mouse did not stop the run";
        return last;
    }
};

TEST_F(ProgramTest, OpensCentredInTheNormalStateAndLeavesThePointerAlone) {
    start_and_wait_for_window();
    const WindowInfo w = main_window();
    const Point screen = user_->screen_size();
    // The whole frame is centred: client area plus the frame openbox draws around it.
    ASSERT_TRUE(wait_until(
        [&] {
            const WindowInfo now = main_window();
            const double frame_centre_x =
                now.x - now.frame_left + (now.width + now.frame_left + now.frame_right) / 2.0;
            const double frame_centre_y =
                now.y - now.frame_top + (now.height + now.frame_top + now.frame_bottom) / 2.0;
            return std::abs(frame_centre_x - screen.x / 2.0) <= 2 &&
                   std::abs(frame_centre_y - screen.y / 2.0) <= 2;
        },
        5s))
        << "window at " << w.x << "," << w.y << " size " << w.width << "x" << w.height << " frame "
        << w.frame_left << "/" << w.frame_right << "/" << w.frame_top << "/" << w.frame_bottom;
    EXPECT_FALSE(main_window().net_maximized);
    EXPECT_EQ(user_->pointer(), kRestingPlace);
    EXPECT_EQ(bells_->count(), 0);
    EXPECT_FALSE(program_->read_file("surf.ini")) << "the start wrote surf.ini";
}

TEST_F(ProgramTest, ClickOnRunMinimisesTheWindowSavesTheDefaultsAndMovesThePointer) {
    start_and_wait_for_window();
    const Point run = run_button();
    user_->move_pointer(run.x, run.y);
    user_->click();
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s))
        << "the click on RUN at " << run.x << "," << run.y << " did not start a run";
    const std::string expected = surf_ini_text(default_surf_ini_lines());
    EXPECT_TRUE(wait_until([&] { return program_->read_file("surf.ini") == expected; }, 5s))
        << "surf.ini:\n"
        << program_->read_file("surf.ini").value_or("(missing)");
    expect_pointer_on_the_spiral(run);
    EXPECT_EQ(bells_->count(), 0) << "a run started with RUN starts silently";
}

TEST_F(ProgramTest, MovingTheMouseAfterTheGraceSecondStopsTheRunWithOneBeep) {
    start_and_wait_for_window();
    const Point run = run_button();
    user_->move_pointer(run.x, run.y);
    user_->click();
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s));
    // Movement during the first second of a run does not count; let it pass.
    std::this_thread::sleep_for(1500ms);
    const Point last = move_until_the_window_is_restored();
    EXPECT_EQ(user_->pointer(), last) << "the pointer moved on after the run stopped";
    EXPECT_TRUE(wait_until([&] { return bells_->count() >= 1; }, 5s)) << "no beep at the stop";
    EXPECT_EQ(bells_->count(), 1);
}

TEST_F(ProgramTest, AutorunAfterTheIdleSecondsOfSurfIniMinimisesBeepsAndMovesThePointer) {
    std::vector<std::string> lines = default_surf_ini_lines();
    lines[kSurfIniAutorunLine] = "2";
    program_->write_file("surf.ini", surf_ini_text(lines));
    start_and_wait_for_window();
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 15s))
        << "no autorun after 2 idle seconds";
    EXPECT_TRUE(wait_until([&] { return bells_->count() >= 1; }, 5s)) << "the autorun is silent";
    expect_pointer_on_the_spiral(kRestingPlace);

    std::this_thread::sleep_for(1s);  // past the grace second for sure
    move_until_the_window_is_restored();
    EXPECT_TRUE(wait_until([&] { return bells_->count() >= 2; }, 5s)) << "no beep at the stop";
    EXPECT_EQ(bells_->count(), 2);
    EXPECT_EQ(program_->read_file("surf.ini"), surf_ini_text(lines)) << "RUN saves what it read";
}

TEST_F(ProgramTest, CaptureStoresWhereThePointerStandsWhenEnterIsPressed) {
    std::vector<std::string> lines = default_surf_ini_lines();
    lines[kSurfIniHideInfoLine] = " 1 ";  // no info window at the capture
    program_->write_file("surf.ini", surf_ini_text(lines));
    start_and_wait_for_window();
    const WindowInfo before = main_window();
    const Point position1 = position1_button();
    user_->move_pointer(position1.x, position1.y);
    user_->click();
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s))
        << "the click on Position 1 at " << position1.x << "," << position1.y
        << " did not start a capture";

    user_->move_pointer(217, 163);
    user_->press_key(XK_Return);
    const bool restored = wait_until([&] { return main_window().shown_normal(); }, 10s);
    user_->release_key(XK_Return);
    ASSERT_TRUE(restored) << "Enter did not complete the capture";
    EXPECT_TRUE(wait_until([&] { return bells_->count() >= 1; }, 5s)) << "no beep at the capture";
    EXPECT_EQ(bells_->count(), 1);

    // RUN saves the captured position with the rest.
    // openbox animates the restore; the button is where it was once the window is back.
    EXPECT_TRUE(wait_until([&] { return same_place(main_window(), before); }, 5s))
        << "the restored window is not where it was";
    const Point run = run_button();
    user_->move_pointer(run.x, run.y);
    user_->click();
    EXPECT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s))
        << "the click on RUN at " << run.x << "," << run.y << " did not start a run";
    lines[3] = " 217 ";
    lines[4] = " 163 ";
    lines[5] = " 1 ";
    const std::string expected = surf_ini_text(lines);
    EXPECT_TRUE(wait_until([&] { return program_->read_file("surf.ini") == expected; }, 10s))
        << "surf.ini:\n"
        << program_->read_file("surf.ini").value_or("(missing)");
}

TEST_F(ProgramTest, ARunSurfsTheDefaultListThroughTheDesktopsOpener) {
    std::vector<std::string> lines = default_surf_ini_lines();
    lines[kSurfIniListSourceLine] = " 3 ";  // defaultlinks.TXT
    lines[kSurfIniLinkSecondsLine] = "1";
    lines[kSurfIniAutorunLine] = "1";
    program_->write_file("surf.ini", surf_ini_text(lines));
    start_and_wait_for_window();
    ASSERT_TRUE(wait_until([&] { return program_->opened_urls().size() >= 3; }, 20s))
        << "fewer than three links opened";

    std::set<std::string> listed;
    std::istringstream list(program_->read_file("defaultlinks.txt").value_or(""));
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        listed.insert(line);
    }
    const std::vector<std::string> opened = program_->opened_urls();
    for (size_t i = 0; i < opened.size(); ++i) {
        EXPECT_TRUE(listed.count(opened[i]) == 1) << "not in defaultlinks.txt: " << opened[i];
        if (i > 0) {
            EXPECT_NE(opened[i], opened[i - 1]) << "the same link twice in a row";
        }
    }
}

TEST_F(ProgramTest, AServerWithoutXTestGetsAMessageBoxAndAnOrderlyExit) {
    ScratchXServer server({"-extension", "XTEST"});
    XDisplay plain(server.display());
    ProgramUnderTest::Launch launch;
    launch.display = server.display();
    program_->start(launch);
    XWindow box = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            box = plain.find_window(kMainWindowTitle);
            return box != 0 && plain.window_info(box).viewable;
        },
        20s))
        << "no message box appeared";
    EXPECT_TRUE(program_->running());
    plain.close_window(box);
    ASSERT_TRUE(wait_until([&] { return !program_->running(); }, 10s));
    EXPECT_TRUE(WIFEXITED(program_->exit_status())) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(program_->exit_status()), 1);
}

TEST_F(ProgramTest, AWaylandSessionWithoutX11IsToldWhyAndEndsOrderly) {
    ProgramUnderTest::Launch launch;
    launch.display = "";
    launch.extra_environment = {"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM="};
    program_->start(launch);
    ASSERT_TRUE(wait_until([&] { return !program_->running(); }, 10s));
    EXPECT_TRUE(WIFEXITED(program_->exit_status())) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(program_->exit_status()), 1);
    EXPECT_NE(program_->output().find("Wayland"), std::string::npos) << program_->output();
}

}  // namespace
}  // namespace pelmorand::e2e
