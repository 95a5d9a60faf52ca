#pragma once

#include "desktop/wayland/dialog_wording.h"
#include "desktop/wayland/shared_monitor.h"

namespace pelmorand {

// A size in a monitor's logical pixels.
struct LogicalSize {
    double width = 0;
    double height = 0;
};

// Where the corner of a maximised window stands on its monitor. A maximised window fills the
// work area, the monitor less the desktop's panels, and a Wayland window never learns where that
// area lies: this is where the desktop keeps its panels unless the user moved them. GNOME's top
// bar is at the top (Ubuntu adds its dock on the left); KDE Plasma's panel is at the bottom and
// other desktops' panels are taken to be at the bottom or the right, with nothing above or left
// of the area.
LogicalPoint maximised_window_corner(PortalDesktop desktop, LogicalSize monitor,
                                     LogicalSize window);

}  // namespace pelmorand
