#include "tests/wayland/support/portal_dialog.h"

#include <cstdlib>

namespace pelmorand::wayland_e2e {

namespace {

using namespace std::chrono_literals;
using Node = AccessibleTree::Node;

// GNOME's accent blue: the Share button.
constexpr std::array<int, 3> kAccent{53, 132, 228};
constexpr int kAccentTolerance = 16;

// GTK 4 calls its switch "switch" (older toolkits a "toggle button") and its buttons "button";
// Qt's buttons are "push button"s.
const std::vector<std::string> kSwitchRoles{"switch", "toggle button", "check box"};
const std::vector<std::string> kButtonRoles{"button", "push button"};
// How deep the controls lie below the dialog's window: 13 levels on GNOME 51 (libadwaita's
// nested boxes), 7 on 43.
constexpr int kDialogDepth = 24;

// The dialog's windows: those that show, or every window of the process when none reads as
// showing (a toolkit that does not keep that state). A dialog answered earlier may linger in
// the tree for a moment after it closed.
std::vector<Node> dialog_windows(AccessibleTree& tree, const Node& application) {
    std::vector<Node> windows = tree.children(application);
    std::vector<Node> showing;
    for (const Node& window : windows) {
        if (tree.has_state(window, AccessibleTree::State::Showing)) {
            showing.push_back(window);
        }
    }
    return showing.empty() ? windows : showing;
}

// The first of the controls named `name` that can be acted on. A switch row may hold a switch of
// the same name: only the inner one has the toggle, so a control without actions is passed by.
std::optional<Node> actionable(AccessibleTree& tree, const std::vector<Node>& windows,
                               const std::vector<std::string>& roles, const std::string& name) {
    for (const Node& window : windows) {
        for (const Node& node : tree.find_all(window, roles, name, kDialogDepth)) {
            if (!tree.actions(node).empty()) {
                return node;
            }
        }
    }
    return std::nullopt;
}

bool toggle(AccessibleTree& tree, const Node& node) {
    return tree.run_action(node, "toggle") || tree.press(node);
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

::testing::AssertionResult wait_for_dialog_picture(GnomeRobot& robot,
                                                   std::chrono::milliseconds appear) {
    if (!wait_until([&] { return portal_share_button(robot.frame()).has_value(); }, appear,
                    100ms)) {
        return ::testing::AssertionFailure() << "the portal dialog did not show";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult answer_gnome_dialog(GnomeRobot& robot, bool grant,
                                               std::chrono::milliseconds appear) {
    if (auto shows = wait_for_dialog_picture(robot, appear); !shows) {
        return shows;
    }
    const std::optional<PortalDialogNames> names = portal_dialog_names("GNOME");
    AccessibleTree tree;
    if (auto answered = answer_portal_dialog(tree, *names, grant, 10s); !answered) {
        return answered;
    }
    if (!wait_until([&] { return !portal_share_button(robot.frame()).has_value(); }, 10s, 50ms)) {
        return ::testing::AssertionFailure()
               << "the dialog stayed after " << (grant ? names->accept : names->refuse)
               << " was pressed";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

std::optional<PortalDialogNames> portal_dialog_names(std::string_view current_desktop) {
    // XDG_CURRENT_DESKTOP is a colon-separated list, most specific first.
    const std::string desktops = ":" + lower(current_desktop) + ":";
    if (desktops.find(":gnome:") != std::string::npos) {
        // 43 says "Allow remote interaction", "_Share Share"; 48 and later "Allow Remote
        // Interaction", "Share".
        return PortalDialogNames{"xdg-desktop-portal-gnome", "allow remote interaction", "share",
                                 "cancel"};
    }
    if (desktops.find(":kde:") != std::string::npos) {
        // One window "Remote Control"; its "Allow restoring on future sessions" is checked
        // already, and pointer control comes with the approval.
        return PortalDialogNames{"xdg-desktop-portal-kde", "", "approve", "deny"};
    }
    return std::nullopt;
}

std::optional<PortalDialogNames> portal_dialog_names() {
    return portal_dialog_names(env("XDG_CURRENT_DESKTOP"));
}

::testing::AssertionResult answer_portal_dialog(AccessibleTree& tree,
                                                const PortalDialogNames& names, bool grant,
                                                std::chrono::milliseconds appear) {
    const std::string& button_name = grant ? names.accept : names.refuse;
    const bool needs_switch = grant && !names.interaction_switch.empty();
    std::optional<Node> button;
    std::optional<Node> interaction;
    const bool found = wait_until(
        [&] {
            const std::optional<Node> application = tree.application(names.application);
            if (!application) {
                return false;
            }
            const std::vector<Node> windows = dialog_windows(tree, *application);
            button = actionable(tree, windows, kButtonRoles, button_name);
            if (needs_switch) {
                interaction = actionable(tree, windows, kSwitchRoles, names.interaction_switch);
            }
            return button.has_value() && (!needs_switch || interaction.has_value());
        },
        appear, 100ms);
    if (!found) {
        return ::testing::AssertionFailure()
               << "no button \"" << button_name << "\""
               << (needs_switch ? " and switch \"" + names.interaction_switch + "\"" : "")
               << " in the accessibility tree of " << names.application;
    }
    if (interaction && !tree.has_state(*interaction, AccessibleTree::State::Checked)) {
        if (!toggle(tree, *interaction) ||
            !wait_until(
                [&] { return tree.has_state(*interaction, AccessibleTree::State::Checked); }, 5s,
                50ms)) {
            return ::testing::AssertionFailure()
                   << "\"" << names.interaction_switch << "\" did not switch on";
        }
    }
    if (!tree.press(*button)) {
        return ::testing::AssertionFailure() << "\"" << button_name << "\" did not take the press";
    }
    return ::testing::AssertionSuccess();
}

std::optional<Rect> portal_share_button(const Frame& frame) {
    // The topmost accent-coloured block of a button's size: later blocks (the switch, once on)
    // lie further down.
    const std::optional<Rect> any = frame.find(kAccent, kAccentTolerance, 1200);
    if (!any) {
        return std::nullopt;
    }
    const std::optional<Rect> top =
        frame.find(kAccent, kAccentTolerance, 1200, Rect{0, any->y, frame.width, 60});
    if (!top || top->width < 50 || top->width > 200 || top->height < 20 || top->height > 60) {
        return std::nullopt;
    }
    return top;
}

::testing::AssertionResult accept_portal_dialog(GnomeRobot& robot,
                                                std::chrono::milliseconds appear) {
    return answer_gnome_dialog(robot, true, appear);
}

::testing::AssertionResult refuse_portal_dialog(GnomeRobot& robot,
                                                std::chrono::milliseconds appear) {
    return answer_gnome_dialog(robot, false, appear);
}

}  // namespace pelmorand::wayland_e2e
