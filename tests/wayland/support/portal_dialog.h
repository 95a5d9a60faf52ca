#pragma once

// The GNOME portal's "Remote desktop" dialog (xdg-desktop-portal-gnome 43) as the robot sees it
// on the screencast picture: a header bar with Cancel and the blue Share button, the monitor
// list, and the "Allow remote interaction" switch, which is off until switched on.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "tests/wayland/support/gnome_robot.h"

namespace pelmorand::wayland_e2e {

// Where the dialog's Share button is on the picture, while the dialog shows.
std::optional<Rect> portal_share_button(const Frame& frame);

// Waits up to `appear` for the dialog, switches "Allow remote interaction" on and presses Share,
// as a person with the mouse would, checking each step on the picture; the dialog goes away.
::testing::AssertionResult accept_portal_dialog(
    GnomeRobot& robot, std::chrono::milliseconds appear = std::chrono::seconds(30));

// Waits up to `appear` for the dialog and presses Cancel, as a person who declines does.
::testing::AssertionResult refuse_portal_dialog(
    GnomeRobot& robot, std::chrono::milliseconds appear = std::chrono::seconds(30));

}  // namespace pelmorand::wayland_e2e
