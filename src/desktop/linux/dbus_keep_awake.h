#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include "platform/keep_awake.h"

namespace pelmorand {

// Keeps the session awake during a run by asking the desktop over the session bus:
// - ScreenSaver: org.freedesktop.ScreenSaver.Inhibit (the interface X11 desktops offer), given
//   back with UnInhibit(cookie);
// - Portal: the desktop portal's Inhibit with the flags suspend | idle (Wayland desktops), given
//   back by closing the request object it returns.
// Calls never block: a release asked for before the desktop's answer gives the inhibition back
// when the answer comes. A desktop where nothing answers gets one log line, and runs go on.
class DBusKeepAwake final : public QObject, public KeepAwake {
public:
    enum class Kind { ScreenSaver, Portal };
    explicit DBusKeepAwake(Kind kind);
    ~DBusKeepAwake() override;

    void hold() override;
    void release() override;

private:
    void ask(const QString& path);
    void answered(const QDBusMessage& reply, const QString& path, unsigned generation);
    void give_back();
    void send_give_back(const QString& path, uint cookie, const QString& handle);

    Kind kind_;
    // Each hold() counts one up: an answer to an earlier hold that was released meanwhile is
    // given back as soon as it comes.
    unsigned generation_ = 0;
    bool wanted_ = false;        // a run wants the inhibition now
    bool have_ = false;          // the desktop granted it: `cookie_` or `handle_` is valid
    uint cookie_ = 0;            // ScreenSaver
    QString path_;               // the object the cookie belongs to
    QString handle_;             // Portal: the request object to close
    bool told_missing_ = false;  // the one log line for a desktop without the service is written
};

}  // namespace pelmorand
