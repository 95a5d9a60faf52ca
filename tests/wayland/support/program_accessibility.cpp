#include "tests/wayland/support/program_accessibility.h"

#include "tests/wayland/support/gnome_robot.h"

namespace pelmorand::wayland_e2e {

using namespace std::chrono_literals;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

std::optional<AccessibleTree::Node> program_application(AccessibleTree& tree) {
    return tree.application("pelmorand");
}

std::optional<AccessibleTree::Node> program_message_box(AccessibleTree& tree) {
    const auto app = program_application(tree);
    if (!app) {
        return std::nullopt;
    }
    for (const AccessibleTree::Node& window : tree.children(*app)) {
        const std::string role = tree.role(window);
        if (role.starts_with("alert") || role == "dialog") {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> program_message(AccessibleTree& tree) {
    const auto box = program_message_box(tree);
    if (!box) {
        return std::nullopt;
    }
    return tree.names_under(*box);
}

AssertionResult acknowledge_program_message(AccessibleTree& tree) {
    const auto box = program_message_box(tree);
    if (!box) {
        return AssertionFailure() << "no message of the program shows";
    }
    const auto ok = tree.find(*box, "push button", "");
    if (!ok || !tree.press(*ok)) {
        return AssertionFailure() << "cannot press the message's button";
    }
    if (!wait_until([&] { return !program_message_box(tree); }, 10s, 100ms)) {
        return AssertionFailure() << "the message stayed after its button was pressed";
    }
    return AssertionSuccess();
}

AssertionResult press_program_accessible(AccessibleTree& tree, const std::string& role,
                                         const std::string& caption, const std::string& called) {
    const auto app = program_application(tree);
    if (!app) {
        return AssertionFailure() << "the program is not in the accessibility tree";
    }
    const auto node = tree.find(*app, role, caption);
    if (!node) {
        return AssertionFailure() << "no " << called << " \"" << caption << "\"";
    }
    if (!tree.press(*node)) {
        return AssertionFailure() << "\"" << caption << "\" did not take the press";
    }
    return AssertionSuccess();
}

}  // namespace pelmorand::wayland_e2e
