#pragma once

// The Wayland test window (tests/wayland/wayland_target.cpp) as a child process: it covers the
// monitor in its own green and records the left button presses and releases it receives.

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/wayland/support/gnome_robot.h"

namespace pelmorand::wayland_e2e {

// The target's colour on the picture.
inline constexpr std::array<int, 3> kTargetGreen{0, 160, 0};

class WaylandTargetWindow {
public:
    struct ButtonEvent {
        bool pressed = false;
        Point at;
        bool operator==(const ButtonEvent&) const = default;
    };

    // Starts the window; throws std::runtime_error when it does not come up.
    WaylandTargetWindow();
    ~WaylandTargetWindow();
    WaylandTargetWindow(const WaylandTargetWindow&) = delete;
    WaylandTargetWindow& operator=(const WaylandTargetWindow&) = delete;

    // Whether the window has said it is shown.
    bool ready() const;
    std::vector<ButtonEvent> events() const;

private:
    std::string folder_;
    pid_t pid_ = -1;
};

std::ostream& operator<<(std::ostream& out, const WaylandTargetWindow::ButtonEvent& e);

}  // namespace pelmorand::wayland_e2e
