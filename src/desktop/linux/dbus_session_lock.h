#pragma once

#include <QObject>
#include <QString>

#include "platform/session_lock.h"

namespace pelmorand {

// Whether the session is locked, from what Linux desktops report over D-Bus:
// - ActiveChanged(b) of org.freedesktop.ScreenSaver (X11 desktops, KDE) or org.gnome.ScreenSaver
//   (GNOME), from any sender and path (KDE emits it on two paths), asked once at start with
//   GetActive;
// - Lock and Unlock of this session's org.freedesktop.login1.Session on the system bus (what
//   `loginctl lock-session` and some lockers send).
// The latest report wins. Without either service the session never reads as locked; one log
// line says so. Nothing is asked before listen(): connecting to the buses waits for the program's
// window to be up.
class DBusSessionLock final : public QObject, public SessionLock {
    Q_OBJECT
public:
    DBusSessionLock() = default;
    // Subscribes to the reports and asks the screen saver's state once; a second call does nothing.
    void listen();
    bool locked() override { return locked_; }

private slots:
    void screensaver_active_changed(bool active);
    void login_session_locked();
    void login_session_unlocked();

private:
    void ask_screensaver_state();
    void watch_login_session();

    bool locked_ = false;
    // Set once a report came in: the answer to the first question must not undo a later signal.
    bool reported_ = false;
    bool listening_ = false;
};

}  // namespace pelmorand
