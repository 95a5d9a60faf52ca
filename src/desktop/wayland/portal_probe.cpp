#include "desktop/wayland/portal_probe.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QTimer>
#include <memory>

namespace pelmorand {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kIdleService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kIdlePath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");

constexpr uint kPointerDevice = 2;
constexpr uint kCursorAsMetadata = 4;
constexpr int kProbeTimeoutMs = 10000;

QDBusMessage portal_property_request(const QString& interface, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    return get;
}

// A property's value from its reply; invalid, with the error's name in `error`, when the reply
// is an error or carries no variant.
QVariant property_from(const QDBusMessage& reply, QString& error) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().first().canConvert<QDBusVariant>()) {
        error = reply.errorName();
        return {};
    }
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The replies to the probe's four questions, in the order they are judged.
struct ProbeReplies {
    QDBusMessage cursor_modes;
    QDBusMessage remote_desktop_version;
    QDBusMessage device_types;
    QDBusMessage idle_time;
};

PortalOffer offer_from(const ProbeReplies& replies) {
    PortalOffer offer;
    QString error;
    // First what wlroots desktops lack: their screen-cast portal carries no pointer position.
    const QVariant cursor_modes = property_from(replies.cursor_modes, error);
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        error == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        error == QLatin1String("org.freedesktop.DBus.Error.Spawn.ChildExited")) {
        offer.problem = QStringLiteral(
            "no desktop portal answers (org.freedesktop.portal.Desktop; the package "
            "xdg-desktop-portal with the desktop's own portal backend provides it), so nothing "
            "can move or read the mouse pointer for the program");
        return offer;
    }
    if (!cursor_modes.isValid() || (cursor_modes.toUInt() & kCursorAsMetadata) == 0) {
        offer.problem = QStringLiteral(
            "the desktop cannot report the pointer position (its screen-cast portal offers no "
            "pointer position), so the program could not notice when you move the mouse");
        return offer;
    }
    const QVariant version = property_from(replies.remote_desktop_version, error);
    if (!version.isValid()) {
        offer.problem = QStringLiteral(
            "the desktop offers no remote-desktop portal (org.freedesktop.portal.RemoteDesktop), "
            "so it cannot move the mouse pointer for the program");
        return offer;
    }
    offer.remote_desktop_version = version.toUInt();
    const QVariant devices = property_from(replies.device_types, error);
    if (!devices.isValid() || (devices.toUInt() & kPointerDevice) == 0) {
        offer.problem = QStringLiteral(
            "the desktop's remote-desktop portal offers no pointer, so it cannot move the mouse "
            "pointer for the program");
        return offer;
    }
    offer.mutter_idle_monitor = replies.idle_time.type() == QDBusMessage::ReplyMessage;
    return offer;
}

}  // namespace

void probe_portals(QObject* context, std::function<void(PortalOffer)> answered) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        PortalOffer offer;
        offer.problem =
            QStringLiteral("there is no session bus, so the desktop portals cannot be reached");
        QTimer::singleShot(0, context,
                           [answered = std::move(answered), offer] { answered(offer); });
        return;
    }
    // The four questions go out together, each with its own time-out, so a portal that never
    // answers costs one time-out, not four; the answer is judged once every reply is in.
    struct Probe {
        ProbeReplies replies;
        int pending = 4;
        std::function<void(PortalOffer)> answered;
    };
    auto probe = std::make_shared<Probe>();
    probe->answered = std::move(answered);
    const auto ask = [&](QDBusMessage question, QDBusMessage ProbeReplies::*into) {
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(question, kProbeTimeoutMs), context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                         [probe, into](QDBusPendingCallWatcher* call) {
                             call->deleteLater();
                             probe->replies.*into = call->reply();
                             if (--probe->pending == 0) {
                                 probe->answered(offer_from(probe->replies));
                             }
                         });
    };
    ask(portal_property_request(kScreenCast, QStringLiteral("AvailableCursorModes")),
        &ProbeReplies::cursor_modes);
    ask(portal_property_request(kRemoteDesktop, QStringLiteral("version")),
        &ProbeReplies::remote_desktop_version);
    ask(portal_property_request(kRemoteDesktop, QStringLiteral("AvailableDeviceTypes")),
        &ProbeReplies::device_types);
    ask(QDBusMessage::createMethodCall(kIdleService, kIdlePath, kIdleService,
                                       QStringLiteral("GetIdletime")),
        &ProbeReplies::idle_time);
}

}  // namespace pelmorand
