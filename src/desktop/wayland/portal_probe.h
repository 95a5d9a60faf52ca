#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace pelmorand {

// What the desktop's portals offer for driving and reading the pointer, read once at start.
struct PortalOffer {
    QString problem;  // empty when the program can run; else a sentence naming the gap
    unsigned remote_desktop_version = 0;  // 2 and later can keep the user's grant
    bool mutter_idle_monitor = false;     // org.gnome.Mutter.IdleMonitor answers
};
// Asks the session bus (through Qt D-Bus) without waiting for it: `answered` runs later, in
// `context`'s thread, once every reply is in or has timed out (10 s), and not at all when
// `context` is gone by then.
void probe_portals(QObject* context, std::function<void(PortalOffer)> answered);

}  // namespace pelmorand
