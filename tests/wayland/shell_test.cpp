// The real program on GNOME Shell, the desktop most Wayland users have: its top bar takes the top
// of the monitor, so a maximised window starts below it. Run them inside a session with the
// shell: scripts/with-gnome-session.sh --shell ctest --test-dir build -L gnome-shell
#include <gtest/gtest.h>

#include "tests/wayland/support/program_on_gnome.h"

namespace pelmorand::wayland_e2e {
namespace {

// The overlay of a capture stands below the top bar; the point the user picks is still stored
// where it is on the monitor.
TEST_F(ProgramOnGnomeTest, ACaptureBelowTheTopBarStoresThePointedPosition) {
    ASSERT_GT(work_area_top_, 0) << "no top bar: run inside scripts/with-gnome-session.sh --shell";
    capture_on_the_overlay_stores_the_pointed_position();
}

}  // namespace
}  // namespace pelmorand::wayland_e2e
