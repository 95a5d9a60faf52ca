// The real program on a real X server with openbox, played by XTest: what the user sees of the
// window, the pointer, the bell, surf.ini and the opened links.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>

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

}  // namespace
}  // namespace pelmorand::e2e
