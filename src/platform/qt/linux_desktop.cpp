#include "platform/qt/linux_desktop.h"

#include <cstdlib>
#include <cstring>

namespace pelmorand {
namespace {

// Under Wayland, XWayland offers a DISPLAY with XTEST and XInput 2, so every X11 check passes,
// yet XWayland sees the pointer only over X windows and moves only its own copy of it: the
// autorun would fire while the user works elsewhere and a run could not be stopped by moving
// the mouse. So a Wayland session is refused however it looks to X11.
bool is_wayland_session() {
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    const char* session_type = std::getenv("XDG_SESSION_TYPE");
    return (wayland_display != nullptr && wayland_display[0] != '\0') ||
           (session_type != nullptr && std::strcmp(session_type, "wayland") == 0);
}

constexpr const char* kWaylandProblem =
    "This is a Wayland session. Under Wayland no program can read or move the mouse pointer "
    "outside its own windows, so this program could neither keep the computer busy nor notice "
    "when you use the mouse. Please log out and log in again with an X11 session (on the login "
    "screen choose, for example, \"GNOME on Xorg\"), then start the program again.";

}  // namespace

DesktopCheck check_desktop() {
    const X11SessionCheck x11 = check_x11_session();
    if (is_wayland_session()) {
        // XWayland's display, when there is one, can still show the message.
        return {x11.display_opened, kWaylandProblem};
    }
    return {x11.display_opened, x11.problem};
}

LinuxDesktop::LinuxDesktop() : input_(std::make_unique<X11Input>()) {}

}  // namespace pelmorand
