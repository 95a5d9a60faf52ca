#pragma once

#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QString>

#include "platform/session_lock.h"

namespace pelmorand {

// Whether the session is locked, from what Linux desktops report over D-Bus:
// - ActiveChanged(b) of org.freedesktop.ScreenSaver (X11 desktops, KDE) or org.gnome.ScreenSaver
//   (GNOME), on any path (KDE emits it on two), taken only from the program that owns one of
//   those two names on the session bus now (followed as it changes hands): any other program on
//   the bus could send the signal too. Asked once at start with GetActive;
// - Lock and Unlock of this session's org.freedesktop.login1.Session on the system bus (what
//   `loginctl lock-session` and some lockers send), taken only from logind (Qt D-Bus matches
//   the sender against the owner of org.freedesktop.login1).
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
    void screensaver_active_changed(bool active, const QDBusMessage& message);
    void login_session_locked();
    void login_session_unlocked();

private:
    void ask_screensaver_state();
    // Follows who owns each screen saver name: asked once, then told of every change.
    void follow_screensaver_owners();
    void watch_login_session();

    // The unique bus name owning each screen saver name; "" while none does or it is not known.
    QMap<QString, QString> screensaver_owners_;
    bool said_ignored_ = false;  // a report from another sender has been logged

    bool locked_ = false;
    // Set once a report came in: the answer to the first question must not undo a later signal.
    bool reported_ = false;
    bool listening_ = false;
};

}  // namespace pelmorand
