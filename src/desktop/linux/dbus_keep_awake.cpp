#include "desktop/linux/dbus_keep_awake.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>
#include <QVariantMap>

#include "desktop/linux/dbus_value_qt.h"

namespace pelmorand {
namespace {

Q_LOGGING_CATEGORY(awake_log, "pelmorand.session", QtInfoMsg)

const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// Older desktops (and some of today's) export the same interface only here.
const QString kScreenSaverOldPath = QStringLiteral("/ScreenSaver");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kPortalRequest = QStringLiteral("org.freedesktop.portal.Request");
constexpr uint kInhibitSuspend = 4;
constexpr uint kInhibitIdle = 8;
const QString kReason = QStringLiteral("A run of Pelmorand is on");

// The object exists but has no such interface or method: the other path may have it.
bool try_other_path(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    return name == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject") ||
           name == QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface") ||
           name == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
}

}  // namespace

DBusKeepAwake::DBusKeepAwake(Kind kind) : kind_(kind) {}

DBusKeepAwake::~DBusKeepAwake() {
    wanted_ = false;
    give_back();
}

void DBusKeepAwake::hold() {
    if (wanted_) return;
    wanted_ = true;
    ++generation_;
    ask(kind_ == Kind::ScreenSaver ? kScreenSaverPath : kPortalPath);
}

void DBusKeepAwake::ask(const QString& path) {
    QDBusMessage call;
    if (kind_ == Kind::ScreenSaver) {
        call = QDBusMessage::createMethodCall(kScreenSaver, path, kScreenSaver,
                                              QStringLiteral("Inhibit"));
        call.setArguments({QStringLiteral("Pelmorand"), kReason});
    } else {
        call = QDBusMessage::createMethodCall(kPortal, path, kPortalInhibit,
                                              QStringLiteral("Inhibit"));
        static unsigned tokens_issued = 0;
        const QVariantMap options{{QStringLiteral("handle_token"),
                                   QStringLiteral("pelmorand_awake%1").arg(++tokens_issued)},
                                  {QStringLiteral("reason"), kReason}};
        call.setArguments(
            {QString(), QVariant::fromValue(kInhibitSuspend | kInhibitIdle), options});
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    const unsigned generation = generation_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path, generation](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                answered(done->reply(), path, generation);
            });
}

void DBusKeepAwake::answered(const QDBusMessage& reply, const QString& path, unsigned generation) {
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (kind_ == Kind::ScreenSaver && path == kScreenSaverPath && try_other_path(reply)) {
            ask(kScreenSaverOldPath);
            return;
        }
        if (!told_missing_) {
            told_missing_ = true;
            qCInfo(awake_log).noquote()
                << "The desktop does not keep the session awake during a run ("
                << (kind_ == Kind::ScreenSaver ? kScreenSaver : kPortalInhibit) << ": "
                << reply.errorMessage() << "); the run goes on without it";
        }
        return;
    }
    // The answer is read only when it has the shape the interface documents.
    const QString expected = kind_ == Kind::ScreenSaver ? QStringLiteral("u") : QStringLiteral("o");
    if (reply.signature() != expected || reply.arguments().size() != 1) {
        qCWarning(awake_log).noquote() << "The desktop answered the keep-awake request with"
                                       << reply.signature() << "instead of" << expected;
        return;
    }
    const DBusValue value = dbus_value_from_qt(reply.arguments().first());
    const uint cookie = value.as_uint32().value_or(0);
    const QString handle =
        value.as_string() ? QString::fromStdString(*value.as_string()) : QString();
    if (!wanted_ || generation != generation_) {
        // The run this answers ended before the answer came.
        send_give_back(path, cookie, handle);
        return;
    }
    have_ = true;
    cookie_ = cookie;
    path_ = path;
    handle_ = handle;
}

void DBusKeepAwake::release() {
    if (!wanted_) return;
    wanted_ = false;
    give_back();  // nothing yet when the answer has not come: answered() gives it back then
}

void DBusKeepAwake::give_back() {
    if (!have_) return;
    have_ = false;
    send_give_back(path_, cookie_, handle_);
}

void DBusKeepAwake::send_give_back(const QString& path, uint cookie, const QString& handle) {
    QDBusMessage call;
    if (kind_ == Kind::ScreenSaver) {
        call = QDBusMessage::createMethodCall(kScreenSaver, path, kScreenSaver,
                                              QStringLiteral("UnInhibit"));
        call.setArguments({QVariant::fromValue(cookie)});
    } else {
        if (!handle.startsWith(QLatin1Char('/'))) return;
        call = QDBusMessage::createMethodCall(kPortal, handle, kPortalRequest,
                                              QStringLiteral("Close"));
    }
    // Sent without waiting: the desktop also gives an inhibition back when the program's
    // connection closes, should the program end before this arrives.
    QDBusConnection::sessionBus().send(call);
}

}  // namespace pelmorand
