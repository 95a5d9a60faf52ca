#include "desktop/x11/x11_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "desktop/x11/x11_log.h"

namespace pelmorand {
namespace {

ScreenRect whole_screen(Display* display) {
    const int screen = DefaultScreen(display);
    return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

// Monitor lists came with RandR 1.5.
bool has_monitor_lists(Display* display) {
    int event_base = 0;
    int error_base = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base)) {
        return false;
    }
    int major = 0;
    int minor = 0;
    if (!XRRQueryVersion(display, &major, &minor)) {
        log_x11_failure("XRRQueryVersion failed; using the whole screen as the monitor");
        return false;
    }
    return major > 1 || (major == 1 && minor >= 5);
}

}  // namespace

ScreenRect x11_primary_monitor(Display* display) {
    if (!has_monitor_lists(display)) {
        return whole_screen(display);
    }
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (monitors == nullptr || count <= 0) {
        if (monitors == nullptr) {
            log_x11_failure("XRRGetMonitors failed; using the whole screen as the monitor");
        }
        XRRFreeMonitors(monitors);
        return whole_screen(display);
    }
    const XRRMonitorInfo* chosen = &monitors[0];
    for (int i = 0; i < count; ++i) {
        if (monitors[i].primary) {
            chosen = &monitors[i];
            break;
        }
    }
    const ScreenRect rect{chosen->x, chosen->y, chosen->width, chosen->height};
    XRRFreeMonitors(monitors);
    if (rect.width <= 0 || rect.height <= 0) {
        return whole_screen(display);
    }
    return rect;
}

}  // namespace pelmorand
