#pragma once

// The program under test as a screen reader sees it, on any desktop: its windows, its message
// boxes and its controls, found by role and caption in the accessibility tree.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/wayland/support/accessibility.h"

namespace pelmorand::wayland_e2e {

// The program's application node.
std::optional<AccessibleTree::Node> program_application(AccessibleTree& tree);
// The message box the program shows now, if any.
std::optional<AccessibleTree::Node> program_message_box(AccessibleTree& tree);
// The texts of that message box (its title, text and buttons).
std::optional<std::vector<std::string>> program_message(AccessibleTree& tree);
// Presses the message box's button and waits until the box has gone.
::testing::AssertionResult acknowledge_program_message(AccessibleTree& tree);
// Presses the program's accessible object of `role` whose name contains `caption` (`called`
// names it in a failure: "button", "menu entry").
::testing::AssertionResult press_program_accessible(AccessibleTree& tree, const std::string& role,
                                                    const std::string& caption,
                                                    const std::string& called);

}  // namespace pelmorand::wayland_e2e
