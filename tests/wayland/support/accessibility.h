#pragma once

// The session's accessibility tree (AT-SPI over its own D-Bus bus), read as a screen reader
// does: the robot finds a program's windows and controls by role and name, reads their texts and
// presses buttons with their default action. On Wayland this is how a test tells which window
// is which; it cannot tell whether a window is minimised (that comes from the picture).

#include <QDBusConnection>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace pelmorand::wayland_e2e {

// Asks the session to switch accessibility on, for toolkits that look at org.a11y.Status
// when they start.
void switch_accessibility_on();

class AccessibleTree {
public:
    struct Node {
        QString service;
        QString path;
    };

    // Connects to the accessibility bus; throws std::runtime_error when there is none.
    AccessibleTree();
    ~AccessibleTree();

    std::vector<Node> applications();
    std::vector<Node> children(const Node& node);
    std::string name(const Node& node);
    // What the node says of itself beyond its name (Qt gives a widget's tooltip here).
    std::string description(const Node& node);
    std::string role(const Node& node);  // "push button", "alert", "frame", …

    // The first application whose name contains `name` (case ignored).
    std::optional<Node> application(const std::string& name);
    // The first node under `root` (depth first, `root` included) with `role` (any when empty)
    // whose name contains `name_part`.
    std::optional<Node> find(const Node& root, const std::string& role,
                             const std::string& name_part, int depth = 12);
    // Every non-empty name under `root`, depth first.
    std::vector<std::string> names_under(const Node& root, int depth = 12);
    // Every node under `root` (depth first, `root` included) whose role is one of `roles` (any
    // when empty) and whose name contains `name_part`, case ignored.
    std::vector<Node> find_all(const Node& root, const std::vector<std::string>& roles,
                               const std::string& name_part, int depth = 12);
    // Runs the node's first action (a button's press, a menu entry's trigger).
    bool press(const Node& node);
    // The names of the node's actions, in their order ("click", "toggle", …); none when the node
    // has no Action interface.
    std::vector<std::string> actions(const Node& node);
    // Runs the node's action called `action`; false when it has none of that name or it fails.
    bool run_action(const Node& node, const std::string& action);
    // Whether the node's state set holds `state` (false when the state cannot be read).
    enum class State { Checked = 4, Showing = 25, Visible = 30 };
    bool has_state(const Node& node, State state);

private:
    // The node's string property of org.a11y.atspi.Accessible; "" when it cannot be read.
    std::string text_property(const Node& node, const char* property);

    QDBusConnection bus_;
};

}  // namespace pelmorand::wayland_e2e
