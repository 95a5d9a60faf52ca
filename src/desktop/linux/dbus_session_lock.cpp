#include "desktop/linux/dbus_session_lock.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>

#include "desktop/linux/dbus_value_qt.h"

namespace pelmorand {
namespace {

Q_LOGGING_CATEGORY(lock_log, "pelmorand.session", QtInfoMsg)

const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kGnomeScreenSaver = QStringLiteral("org.gnome.ScreenSaver");
const QString kActiveChanged = QStringLiteral("ActiveChanged");
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLoginSession = QStringLiteral("org.freedesktop.login1.Session");

}  // namespace

void DBusSessionLock::listen() {
    if (listening_) return;
    listening_ = true;
    QDBusConnection session = QDBusConnection::sessionBus();
    follow_screensaver_owners();
    // Any path; every sender reaches the slot, which takes only the names' owners: the signal
    // arrives only with the one boolean the slot takes.
    for (const QString& interface : {kScreenSaver, kGnomeScreenSaver}) {
        session.connect(QString(), QString(), interface, kActiveChanged, this,
                        SLOT(screensaver_active_changed(bool, QDBusMessage)));
    }
    ask_screensaver_state();
    watch_login_session();
}

void DBusSessionLock::ask_screensaver_state() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kScreenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                       kScreenSaver, QStringLiteral("GetActive"));
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qCInfo(lock_log).noquote()
                << "No screen saver reports locks on the session bus (" << reply.errorMessage()
                << "); a lock is seen only through its signals";
            return;
        }
        if (reply.signature() != QStringLiteral("b") || reported_) return;
        const DBusValue value = dbus_value_from_qt(reply.arguments().first());
        if (const uint64_t* on = std::get_if<uint64_t>(&value.content)) {
            locked_ = *on != 0;
        }
    });
}

void DBusSessionLock::follow_screensaver_owners() {
    QDBusConnection session = QDBusConnection::sessionBus();
    auto* watcher = new QDBusServiceWatcher(this);
    watcher->setConnection(session);
    watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    for (const QString& name : {kScreenSaver, kGnomeScreenSaver}) {
        watcher->addWatchedService(name);
    }
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& name, const QString&, const QString& owner) {
                screensaver_owners_[name] = owner;
            });
    // The owners now, asked after the watch began: a change after the answer is still told.
    for (const QString& name : {kScreenSaver, kGnomeScreenSaver}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
        call.setArguments({name});
        auto* pending = new QDBusPendingCallWatcher(session.asyncCall(call), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, name](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusMessage reply = w->reply();
                    // No owner is an error reply; the watcher tells of a later one.
                    if (reply.type() != QDBusMessage::ReplyMessage ||
                        reply.signature() != QStringLiteral("s") ||
                        screensaver_owners_.contains(name)) {
                        return;
                    }
                    screensaver_owners_[name] = reply.arguments().first().toString();
                });
    }
}

void DBusSessionLock::watch_login_session() {
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected()) {
        qCInfo(lock_log) << "No system bus: a lock through logind is not seen";
        return;
    }
    const QByteArray id = qgetenv("XDG_SESSION_ID");
    QDBusMessage call = id.isEmpty()
                            ? QDBusMessage::createMethodCall(kLogin, kLoginPath, kLoginManager,
                                                             QStringLiteral("GetSessionByPID"))
                            : QDBusMessage::createMethodCall(kLogin, kLoginPath, kLoginManager,
                                                             QStringLiteral("GetSession"));
    if (id.isEmpty()) {
        call.setArguments({QVariant::fromValue(uint(getpid()))});
    } else {
        call.setArguments({QString::fromLocal8Bit(id)});
    }
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage ||
            reply.signature() != QStringLiteral("o")) {
            qCInfo(lock_log).noquote() << "logind names no session for the program ("
                                       << reply.errorMessage() << "); its Lock is not seen";
            return;
        }
        const DBusValue path = dbus_value_from_qt(reply.arguments().first());
        if (path.as_string() == nullptr) return;
        const QString session = QString::fromStdString(*path.as_string());
        QDBusConnection bus = QDBusConnection::systemBus();
        bus.connect(kLogin, session, kLoginSession, QStringLiteral("Lock"), this,
                    SLOT(login_session_locked()));
        bus.connect(kLogin, session, kLoginSession, QStringLiteral("Unlock"), this,
                    SLOT(login_session_unlocked()));
    });
}

void DBusSessionLock::screensaver_active_changed(bool active, const QDBusMessage& message) {
    const QString sender = message.service();
    const bool from_owner =
        !sender.isEmpty() && (sender == screensaver_owners_.value(kScreenSaver) ||
                              sender == screensaver_owners_.value(kGnomeScreenSaver));
    if (!from_owner) {
        if (!said_ignored_) {
            said_ignored_ = true;
            qCInfo(lock_log).noquote() << "A screen saver report from" << sender
                                       << "was ignored: it does not own the screen saver's name";
        }
        return;
    }
    reported_ = true;
    locked_ = active;
}

void DBusSessionLock::login_session_locked() {
    reported_ = true;
    locked_ = true;
}

void DBusSessionLock::login_session_unlocked() {
    reported_ = true;
    locked_ = false;
}

}  // namespace pelmorand
