// The real program on a real X server with openbox, played by XTest: what the user sees of the
// window, the pointer, the bell, surf.ini and the opened links.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <thread>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/scratch_x_server.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

using ProgramTest = RunningProgramTest;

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
    const Point run = control_centre(layout::Role::RunButton);
    click_at(run);
    ASSERT_TRUE(main_window_minimises()) << "the click on RUN at " << run << " started no run";
    EXPECT_TRUE(settings_saved_as(surf_ini_bytes({}), 5s)) << "the defaults";
    expect_pointer_on_circle(run, 1s, 5);
    EXPECT_EQ(bells_->count(), 0) << "a run started with RUN starts silently";
}

TEST_F(ProgramTest, MovingTheMouseAfterTheGraceSecondStopsTheRunWithOneBeep) {
    start_and_wait_for_window();
    click_run();
    ASSERT_TRUE(main_window_minimises()) << "RUN did not start a run";
    // Movement during the first second of a run does not count; let it pass.
    std::this_thread::sleep_for(1500ms);
    const std::optional<Point> last = move_the_mouse_until_the_run_stops();
    ASSERT_TRUE(last) << "moving the mouse did not stop the run";
    EXPECT_EQ(user_->pointer(), *last) << "the pointer moved on after the run stopped";
    expect_bells(1, "one beep at the stop");
}

TEST_F(ProgramTest, AutorunAfterTheIdleSecondsOfSurfIniMinimisesBeepsAndMovesThePointer) {
    const std::string written = given_settings({.autorun_seconds = "2"});
    start_and_wait_for_window();
    ASSERT_TRUE(main_window_minimises(15s)) << "no autorun after 2 idle seconds";
    expect_bells(1, "the autorun beeps");
    expect_pointer_on_circle(kRestingPlace, 1s, 5);

    std::this_thread::sleep_for(1s);  // past the grace second for sure
    ASSERT_TRUE(move_the_mouse_until_the_run_stops()) << "moving the mouse did not stop the run";
    expect_bells(2, "one beep at the start and one at the stop");
    EXPECT_EQ(program_->read_file("surf.ini"), written) << "RUN saves what it read";
}

TEST_F(ProgramTest, CaptureStoresWhereThePointerStandsWhenEnterIsPressed) {
    Settings settings{.info_window_hidden = true};  // no info window at the capture
    given_settings(settings);
    start_and_wait_for_window();
    const WindowInfo before = main_window();
    ASSERT_TRUE(start_capture(0));
    // openbox animates the restore; the buttons are where they were once the window is back.
    ASSERT_TRUE(capture_at({217, 163}, before));
    expect_bells(1, "one beep at the capture");

    // RUN saves the captured position with the rest.
    click_run();
    EXPECT_TRUE(main_window_minimises()) << "RUN did not start a run";
    settings.positions[0] = {217, 163};
    EXPECT_TRUE(settings_saved_as(surf_ini_bytes(settings)));
}

TEST_F(ProgramTest, ARunSurfsTheDefaultListThroughTheDesktopsOpener) {
    given_settings(
        {.link_seconds = "1", .list_source = ListSource::DefaultList, .autorun_seconds = "1"});
    start_and_wait_for_window();
    expect_links_opened(3, shipped_default_links(), 20s);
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
