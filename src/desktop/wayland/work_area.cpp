#include "desktop/wayland/work_area.h"

#include <algorithm>

namespace pelmorand {

LogicalPoint maximised_window_corner(PortalDesktop desktop, LogicalSize monitor,
                                     LogicalSize window) {
    if (desktop != PortalDesktop::Gnome) {
        return {};
    }
    // What the panels take from the monitor lies before the window on each axis. A window larger
    // than the monitor (not maximised after all, or a size not yet agreed) moves nothing.
    return {std::max(0.0, monitor.width - window.width),
            std::max(0.0, monitor.height - window.height)};
}

}  // namespace pelmorand
