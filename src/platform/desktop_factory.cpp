#include "platform/desktop_factory.h"

#include "platform/qt/qt_desktop.h"
#include "platform/x11/x11_input.h"

namespace pelmorand {

DesktopCheck check_desktop() {
    const X11SessionCheck x11 = check_x11_session();
    return {x11.display_opened, x11.problem};
}

// Throws std::runtime_error with a sentence for the user when the X display cannot be opened
// after all (it went away since check_desktop()).
std::unique_ptr<Desktop> make_desktop() {
    return std::make_unique<QtDesktop>(std::make_unique<X11Input>());
}

}  // namespace pelmorand
