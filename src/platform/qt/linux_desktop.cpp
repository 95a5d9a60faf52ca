#include "platform/qt/linux_desktop.h"

namespace pelmorand {

DesktopCheck check_desktop() {
    const X11SessionCheck x11 = check_x11_session();
    return {x11.display_opened, x11.problem};
}

LinuxDesktop::LinuxDesktop() : input_(std::make_unique<X11Input>()) {}

}  // namespace pelmorand
