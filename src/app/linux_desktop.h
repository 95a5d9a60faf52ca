#pragma once

#include <memory>
#include <string>

#include <QObject>
#include <functional>

#include "app/deferred_wayland_input.h"
#include "platform/desktop.h"
#include "platform/fixed_seed_random.h"
#include "desktop/linux/dbus_keep_awake.h"
#include "desktop/linux/dbus_session_lock.h"
#include "desktop/linux/qt_desktop.h"
#include "platform/local_time.h"
#include "platform/steady_clock.h"
#include "desktop/wayland/canberra_sound.h"
#include "desktop/wayland/idle_estimate.h"
#include "desktop/wayland/wayland_desktop.h"
#include "desktop/x11/x11_input.h"

namespace pelmorand {

// Whether this session offers what the program needs: an X display with XTEST and XInput 2.1, or
// a Wayland display (whose portals are checked once the toolkit runs, see
// check_wayland_portals). Called before the toolkit starts, since the toolkit cannot open a
// window without a display.
struct DesktopCheck {
    bool can_open_windows = false;  // a display is there: a problem can be shown in a message box
    std::string problem;            // empty when the desktop is usable; else a sentence for the user
    bool wayland = false;           // usable as a Wayland desktop: the toolkit runs as a Wayland client
    X11Connection x11;              // X11 without a problem: the checked display, for the backend
};
DesktopCheck check_desktop();

// On a Wayland desktop, after the QApplication exists: what the portals offer. `problem` is
// empty when the program can run, else the sentence for the user, naming what is missing.
struct WaylandPortalCheck {
    std::string problem;
    unsigned remote_desktop_version = 0;
    std::unique_ptr<IdleTimeSource> idle_time;  // Mutter's idle monitor or ext-idle-notify-v1
};
// Asks without waiting: `checked` runs later in `context`'s thread (within about 10 s).
void check_wayland_portals(QObject* context, std::function<void(WaylandPortalCheck)> checked);

// The desktop of a Linux session. On X11: the pointer, the Enter key and the monitors through the
// program's own X connection. On Wayland: the same through the desktop portals, with a session
// per run, and the bell through the sound theme. The rest through Qt. Create it only after the
// checks found no problem and after the QApplication exists.
class LinuxDesktop {
public:
    // X11. Throws std::runtime_error with a sentence for the user when the X display cannot be
    // opened after all (it went away since check_desktop()).
    LinuxDesktop();
    // X11 on the connection check_desktop() found usable.
    explicit LinuxDesktop(X11Connection checked);
    // Wayland: the backend waits for portals_answered() before a run can start.
    struct WaylandStart {};
    explicit LinuxDesktop(WaylandStart);
    // Wayland: what check_wayland_portals() found, without a problem.
    void portals_answered(WaylandPortalCheck portals);

    Desktop bundle();
    // Starts what can wait until the window is up: watching the session's lock over D-Bus.
    void start_session_watch();
    // The Wayland backend, for the capture overlay; nullptr on X11.
    DeferredWaylandInput* wayland() { return wayland_.get(); }

private:
    std::unique_ptr<X11Input> x11_;
    std::unique_ptr<DeferredWaylandInput> wayland_;
    QtBrowser browser_;
    SteadyClock clock_;
    QtSound qt_sound_;
    std::unique_ptr<CanberraSound> canberra_sound_;
    QtDialogs dialogs_;
    QtProgramFiles files_;
    FixedSeedRandom random_;
    SystemLocalClock local_clock_;
    std::unique_ptr<DBusKeepAwake> keep_awake_;
    std::unique_ptr<DBusSessionLock> session_lock_;
};

}  // namespace pelmorand
