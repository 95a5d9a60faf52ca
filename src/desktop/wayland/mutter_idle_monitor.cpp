#include "desktop/wayland/mutter_idle_monitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

namespace pelmorand {
namespace {

Q_LOGGING_CATEGORY(idle_log, "pelmorand.wayland", QtWarningMsg)

}  // namespace

MutterIdleMonitor::MutterIdleMonitor() {
    clock_.start();
}

void MutterIdleMonitor::ask() {
    if (asked_) {
        return;
    }
    asked_ = true;
    const QString service = QStringLiteral("org.gnome.Mutter.IdleMonitor");
    const QDBusMessage message = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), service,
        QStringLiteral("GetIdletime"));
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            asked_ = false;
            const QDBusPendingReply<quint64> reply = *call;  // typed: another signature is an error
            if (reply.isError()) {
                qCWarning(idle_log) << "idle time unknown:" << reply.error().message();
                return;
            }
            estimate_.counted(static_cast<double>(reply.value()) / 1000.0, now());
        });
}

double MutterIdleMonitor::idle_seconds() {
    ask();
    return estimate_.seconds(now());
}

}  // namespace pelmorand
