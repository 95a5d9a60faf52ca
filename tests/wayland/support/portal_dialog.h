#pragma once

// The desktop portal's remote-desktop dialog, answered as a screen reader user does: its controls
// are found by role and name in the accessibility tree of the portal's own process and pressed
// through their actions, so the answer does not depend on where a desktop's version lays them
// out. On GNOME the picture still tells whether the dialog shows and when it is gone.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "tests/wayland/support/accessibility.h"
#include "tests/wayland/support/gnome_robot.h"

namespace pelmorand::wayland_e2e {

// What a desktop's dialog calls its controls (each matched as a part of the name, case ignored).
struct PortalDialogNames {
    std::string application;         // the portal backend's process in the accessibility tree
    std::string interaction_switch;  // the switch that grants pointer control; "" when none
    std::string accept;              // the button that grants the request
    std::string refuse;              // the button that declines it
};

// The names for a desktop as XDG_CURRENT_DESKTOP gives it ("GNOME", "KDE", "ubuntu:GNOME");
// nothing for a desktop whose dialog the tests do not know.
std::optional<PortalDialogNames> portal_dialog_names(std::string_view current_desktop);
// The names for the desktop this process runs on.
std::optional<PortalDialogNames> portal_dialog_names();

// Waits up to `appear` for the dialog's controls, then either switches pointer control on (when
// it is off) and presses the accepting button, or presses the declining one. Does not wait for
// the dialog to go.
::testing::AssertionResult answer_portal_dialog(AccessibleTree& tree,
                                                const PortalDialogNames& names, bool grant,
                                                std::chrono::milliseconds appear);

// Where the GNOME dialog's Share button is on the picture, while the dialog shows.
std::optional<Rect> portal_share_button(const Frame& frame);

// Waits up to `appear` for the GNOME dialog on the picture, switches "Allow remote interaction"
// on and presses Share; the dialog goes away.
::testing::AssertionResult accept_portal_dialog(
    GnomeRobot& robot, std::chrono::milliseconds appear = std::chrono::seconds(30));

// Waits up to `appear` for the GNOME dialog on the picture and presses Cancel; the dialog goes.
::testing::AssertionResult refuse_portal_dialog(
    GnomeRobot& robot, std::chrono::milliseconds appear = std::chrono::seconds(30));

}  // namespace pelmorand::wayland_e2e
