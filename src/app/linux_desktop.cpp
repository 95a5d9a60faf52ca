#include "app/linux_desktop.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "desktop/wayland/dialog_wording.h"
#include "desktop/wayland/idle_notify.h"
#include "desktop/wayland/mutter_idle_monitor.h"
#include "desktop/wayland/portal_probe.h"
#include "platform/data_folder.h"
#include "platform/paths.h"

namespace pelmorand {
namespace {

bool set_and_nonempty(const char* value) { return value != nullptr && value[0] != '\0'; }

bool is_wayland_session() {
    const char* session_type = std::getenv("XDG_SESSION_TYPE");
    return set_and_nonempty(std::getenv("WAYLAND_DISPLAY")) ||
           (session_type != nullptr && std::strcmp(session_type, "wayland") == 0);
}

// Whether the Wayland display named by WAYLAND_DISPLAY answers: a socket name under
// XDG_RUNTIME_DIR, or an absolute path.
bool wayland_display_answers() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!set_and_nonempty(name)) {
        return false;
    }
    std::string path = name;
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!set_and_nonempty(runtime)) {
            return false;
        }
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answers;
}

// Under Wayland, XWayland offers a DISPLAY with XTEST and XInput 2, so every X11 check passes,
// yet XWayland sees the pointer only over X windows and moves only its own copy of it: the
// autorun would fire while the user works elsewhere and a run could not be stopped by moving
// the mouse. So a Wayland session is served through its portals or refused, however it looks
// to X11.
constexpr const char* kWaylandProblem =
    "This is a Wayland session. The program works on Wayland through the desktop's portals, "
    "but the Wayland display of this session does not answer, and through XWayland alone it "
    "could neither keep the computer busy nor notice when you use the mouse: XWayland sees and "
    "moves the pointer only over X windows. Please start the program from within the desktop "
    "session, or log out and log in again with an X11 session (on the login screen choose, for "
    "example, \"GNOME on Xorg\"), then start the program again.";

}  // namespace

DesktopCheck check_desktop() {
    if (is_wayland_session()) {
        if (wayland_display_answers()) {
            return {true, "", true, {}};
        }
        // XWayland's display, when there is one, can still show the message.
        return {check_x11_session().display_opened, kWaylandProblem, false, {}};
    }
    X11SessionCheck x11 = check_x11_session();
    return {x11.display_opened, x11.problem, false, std::move(x11.connection)};
}

namespace {

WaylandPortalCheck check_from(const PortalOffer& offer) {
    WaylandPortalCheck check;
    check.remote_desktop_version = offer.remote_desktop_version;
    std::string problem = offer.problem.toStdString();
    if (problem.empty() && offer.mutter_idle_monitor) {
        check.idle_time = std::make_unique<MutterIdleMonitor>();
    } else if (problem.empty()) {
        check.idle_time = IdleNotify::connect();
        if (!check.idle_time) {
            problem =
                "the desktop does not tell how long you have not used the computer (neither "
                "GNOME's idle monitor nor the ext-idle-notify-v1 protocol), so the autorun could "
                "not wait for you to stop";
        }
    }
    if (!problem.empty()) {
        check.problem = "This is a Wayland session, and " + problem +
                        ". Pelmorand works on Wayland desktops that offer it through their "
                        "portals (GNOME, KDE Plasma). Here, please log out and log in again with "
                        "an X11 session (on the login screen choose, for example, \"GNOME on "
                        "Xorg\"), then start the program again.";
    }
    return check;
}

}  // namespace

void check_wayland_portals(QObject* context, std::function<void(WaylandPortalCheck)> checked) {
    probe_portals(context, [checked = std::move(checked)](const PortalOffer& offer) {
        checked(check_from(offer));
    });
}

LinuxDesktop::LinuxDesktop() : LinuxDesktop(X11Connection()) {}

LinuxDesktop::LinuxDesktop(X11Connection checked)
    : x11_(std::make_unique<X11Input>(std::move(checked))),
      keep_awake_(std::make_unique<DBusKeepAwake>(DBusKeepAwake::Kind::ScreenSaver)),
      session_lock_(std::make_unique<DBusSessionLock>()) {}

LinuxDesktop::LinuxDesktop(WaylandStart)
    : wayland_(std::make_unique<DeferredWaylandInput>()),
      canberra_sound_(std::make_unique<CanberraSound>()),
      keep_awake_(std::make_unique<DBusKeepAwake>(DBusKeepAwake::Kind::Portal)),
      session_lock_(std::make_unique<DBusSessionLock>()) {}

void LinuxDesktop::portals_answered(WaylandPortalCheck portals) {
    // Beside surf.ini, in a file of its own; "" (no file, never read or written) when the user
    // has no folder of their own for it.
    const std::string grant_file =
        join_path(writable_data_folder(files_.program_folder()), "portal-grant");
    // The messages about the portal's dialog name the controls of this desktop's dialog.
    const char* current_desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const PortalDesktop desktop =
        portal_desktop_from(current_desktop != nullptr ? current_desktop : "");
    wayland_->answered(std::make_unique<WaylandInput>(
        portals.remote_desktop_version, desktop, grant_file,
        [desktop] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("Pelmorand"),
                            QString::fromStdString(first_dialog_message(desktop)), QMessageBox::Ok);
            box.exec();
        },
        std::move(portals.idle_time)));
}

void LinuxDesktop::start_session_watch() { session_lock_->listen(); }

Desktop LinuxDesktop::bundle() {
    Desktop desktop =
        wayland_ ? Desktop{*wayland_, *wayland_, browser_, clock_, *canberra_sound_, dialogs_,
                           *wayland_, files_,    random_,  wayland_.get()}
                 : Desktop{*x11_, *x11_, browser_, clock_, qt_sound_, dialogs_, *x11_, files_,
                           random_};
    desktop.local_clock = &local_clock_;
    desktop.keep_awake = keep_awake_.get();
    desktop.session_lock = session_lock_.get();
    return desktop;
}

}  // namespace pelmorand
