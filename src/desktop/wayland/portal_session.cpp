#include "desktop/wayland/portal_session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QLoggingCategory>
#include <fcntl.h>
#include <unistd.h>

namespace pelmorand {
namespace {

Q_LOGGING_CATEGORY(portal_log, "pelmorand.portal", QtWarningMsg)

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kIdleService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kIdlePath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");

constexpr uint kPointerDevice = 2;
constexpr uint kMonitorSource = 1;
constexpr uint kCursorAsMetadata = 4;
constexpr uint kPersistUntilRevoked = 2;
constexpr int kLeftButton = 0x110;  // BTN_LEFT of the Linux input codes
constexpr int kProbeTimeoutMs = 10000;

QVariant portal_property(const QString& interface, const QString& name, QString& error) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, kProbeTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        error = reply.errorName();
        return {};
    }
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// A (ii) structure of a stream's properties.
bool read_pair(const QVariant& value, int& a, int& b) {
    if (!value.canConvert<QDBusArgument>()) {
        return false;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginStructure();
    argument >> a >> b;
    argument.endStructure();
    return true;
}

}  // namespace

PortalOffer probe_portals() {
    PortalOffer offer;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        offer.problem = QStringLiteral("there is no session bus, so the desktop portals cannot be reached");
        return offer;
    }
    QString error;
    // First what wlroots desktops lack: their screen-cast portal carries no pointer position.
    const QVariant cursor_modes = portal_property(kScreenCast, QStringLiteral("AvailableCursorModes"), error);
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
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
    const QVariant version = portal_property(kRemoteDesktop, QStringLiteral("version"), error);
    if (!version.isValid()) {
        offer.problem = QStringLiteral(
            "the desktop offers no remote-desktop portal (org.freedesktop.portal.RemoteDesktop), "
            "so it cannot move the mouse pointer for the program");
        return offer;
    }
    offer.remote_desktop_version = version.toUInt();
    const QVariant devices = portal_property(kRemoteDesktop, QStringLiteral("AvailableDeviceTypes"), error);
    if (!devices.isValid() || (devices.toUInt() & kPointerDevice) == 0) {
        offer.problem = QStringLiteral(
            "the desktop's remote-desktop portal offers no pointer, so it cannot move the mouse "
            "pointer for the program");
        return offer;
    }
    QDBusMessage idle = QDBusMessage::createMethodCall(kIdleService, kIdlePath, kIdleService,
                                                       QStringLiteral("GetIdletime"));
    offer.mutter_idle_monitor =
        bus.call(idle, QDBus::Block, kProbeTimeoutMs).type() == QDBusMessage::ReplyMessage;
    return offer;
}

PortalSession::PortalSession(unsigned remote_desktop_version, StartedHandler started,
                             FailedHandler failed)
    : version_(remote_desktop_version), on_started_(std::move(started)), on_failed_(std::move(failed)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Request paths name the caller: its unique name without ':' and with '_' for '.'.
    sender_path_part_ = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    portal_watch_ = std::make_unique<QDBusServiceWatcher>(
        kService, bus, QDBusServiceWatcher::WatchForUnregistration);
    connect(portal_watch_.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        fail(QStringLiteral("The desktop's portal service stopped, so the run was ended. Press RUN "
                            "to start a new one."));
    });
}

PortalSession::~PortalSession() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!pending_request_path_.isEmpty()) {
        bus.disconnect(kService, pending_request_path_, kRequest, QStringLiteral("Response"), this,
                       SLOT(request_answered(uint, QVariantMap)));
        // A dialog still open goes away with its request.
        bus.asyncCall(QDBusMessage::createMethodCall(kService, pending_request_path_, kRequest,
                                                     QStringLiteral("Close")));
    }
    if (!session_.path().isEmpty()) {
        bus.disconnect(kService, session_.path(), kSession, QStringLiteral("Closed"), this,
                       SLOT(session_closed(QVariantMap)));
        bus.asyncCall(QDBusMessage::createMethodCall(kService, session_.path(), kSession,
                                                     QStringLiteral("Close")));
    }
}

void PortalSession::call_request(const QString& interface, const QString& method,
                                 QList<QVariant> arguments, QVariantMap options, Answer answer) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Unique for the life of the connection: the portal may keep an answered request exported.
    static unsigned tokens_issued = 0;
    const QString token = QStringLiteral("pelmorand%1").arg(++tokens_issued);
    options.insert(QStringLiteral("handle_token"), token);
    // Subscribed before the call, so an answer cannot come before anyone listens.
    pending_request_path_ = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                .arg(sender_path_part_, token);
    pending_answer_ = std::move(answer);
    bus.connect(kService, pending_request_path_, kRequest, QStringLiteral("Response"), this,
                SLOT(request_answered(uint, QVariantMap)));
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    arguments.append(options);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *call;
                if (reply.isError()) {
                    fail(QStringLiteral("The desktop refused to start the session for moving the "
                                        "mouse pointer (%1: %2).")
                             .arg(method, reply.error().message()));
                }
            });
}

void PortalSession::request_answered(uint response, const QVariantMap& results) {
    QDBusConnection::sessionBus().disconnect(kService, pending_request_path_, kRequest,
                                             QStringLiteral("Response"), this,
                                             SLOT(request_answered(uint, QVariantMap)));
    pending_request_path_.clear();
    Answer answer = std::move(pending_answer_);
    pending_answer_ = nullptr;
    if (response == 1) {
        fail(QStringLiteral(
            "You did not allow Pelmorand to move the mouse pointer, so no run was started. To "
            "start one, press RUN again and in the desktop's dialog switch on \"Allow remote "
            "interaction\" and press \"Share\"."));
        return;
    }
    if (response != 0) {
        fail(QStringLiteral("The desktop did not open the session for moving the mouse pointer, so "
                            "no run was started."));
        return;
    }
    if (answer) {
        answer(results);
    }
}

void PortalSession::start(const QString& restore_token) {
    restore_token_ = restore_token;
    // A session that is still closing keeps its name: each gets its own.
    static unsigned sessions_asked = 0;
    call_request(kRemoteDesktop, QStringLiteral("CreateSession"), {},
                 {{QStringLiteral("session_handle_token"),
                   QStringLiteral("pelmorand_session%1").arg(++sessions_asked)}},
                 [this](const QVariantMap& results) { created(results); });
}

void PortalSession::created(const QVariantMap& results) {
    session_ = QDBusObjectPath(results.value(QStringLiteral("session_handle")).toString());
    QDBusConnection::sessionBus().connect(kService, session_.path(), kSession,
                                          QStringLiteral("Closed"), this,
                                          SLOT(session_closed(QVariantMap)));
    QVariantMap options{{QStringLiteral("types"), QVariant::fromValue<uint>(kPointerDevice)}};
    if (version_ >= 2) {
        options.insert(QStringLiteral("persist_mode"), QVariant::fromValue<uint>(kPersistUntilRevoked));
        if (!restore_token_.isEmpty()) {
            options.insert(QStringLiteral("restore_token"), restore_token_);
        }
    }
    call_request(kRemoteDesktop, QStringLiteral("SelectDevices"),
                 {QVariant::fromValue(session_)}, options,
                 [this](const QVariantMap&) { devices_selected(); });
}

void PortalSession::devices_selected() {
    call_request(kScreenCast, QStringLiteral("SelectSources"), {QVariant::fromValue(session_)},
                 {{QStringLiteral("types"), QVariant::fromValue<uint>(kMonitorSource)},
                  {QStringLiteral("multiple"), false},
                  {QStringLiteral("cursor_mode"), QVariant::fromValue<uint>(kCursorAsMetadata)}},
                 [this](const QVariantMap&) { sources_selected(); });
}

void PortalSession::sources_selected() {
    call_request(kRemoteDesktop, QStringLiteral("Start"),
                 {QVariant::fromValue(session_), QString()}, {},
                 [this](const QVariantMap& results) { started(results); });
}

void PortalSession::started(const QVariantMap& results) {
    if ((results.value(QStringLiteral("devices")).toUInt() & kPointerDevice) == 0) {
        fail(QStringLiteral(
            "The desktop shares the screen but did not allow Pelmorand to move the mouse "
            "pointer, so no run was started. Press RUN again and in the desktop's dialog switch "
            "on \"Allow remote interaction\"."));
        return;
    }
    Started start;
    start.restore_token = results.value(QStringLiteral("restore_token")).toString();
    const QVariant streams = results.value(QStringLiteral("streams"));
    if (streams.canConvert<QDBusArgument>()) {
        const QDBusArgument list = streams.value<QDBusArgument>();
        list.beginArray();
        if (!list.atEnd()) {
            QVariantMap properties;
            list.beginStructure();
            list >> start.stream_node >> properties;
            list.endStructure();
            int x = 0, y = 0, width = 0, height = 0;
            read_pair(properties.value(QStringLiteral("position")), x, y);
            read_pair(properties.value(QStringLiteral("size")), width, height);
            start.monitor = {x, y, width, height};
        }
        while (!list.atEnd()) {  // only one monitor was asked for
            list.beginStructure();
            list.endStructure();
        }
        list.endArray();
    }
    if (start.stream_node == 0) {
        fail(QStringLiteral("The desktop shared no monitor, so no run was started."));
        return;
    }
    stream_node_ = start.stream_node;
    QDBusMessage open = QDBusMessage::createMethodCall(kService, kPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    open << QVariant::fromValue(session_) << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(open), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, start](QDBusPendingCallWatcher* call) mutable {
                call->deleteLater();
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
                if (reply.isError() || !reply.value().isValid()) {
                    fail(QStringLiteral("The desktop did not hand over the screen stream, so the "
                                        "run was ended."));
                    return;
                }
                start.pipewire_fd = fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
                if (start.pipewire_fd < 0) {
                    fail(QStringLiteral("The screen stream could not be opened, so the run was ended."));
                    return;
                }
                if (failed_) {
                    ::close(start.pipewire_fd);
                    return;
                }
                on_started_(start);
            });
}

void PortalSession::session_closed(const QVariantMap&) {
    session_ = QDBusObjectPath();
    fail(QStringLiteral("The desktop ended the screen sharing, so the run was ended."));
}

void PortalSession::fail(const QString& why) {
    if (failed_) {
        return;
    }
    failed_ = true;
    qCInfo(portal_log) << why;
    pointer_calls_.clear();
    on_failed_(why);
}

void PortalSession::move_pointer(LogicalPoint to) {
    if (session_.path().isEmpty() || failed_) {
        return;
    }
    // A motion still waiting is overtaken by this one; a press waiting keeps its place.
    if (!pointer_calls_.empty() && pointer_calls_.back().kind == PointerCall::Kind::MoveTo) {
        pointer_calls_.back() = {PointerCall::Kind::MoveTo, to.x, to.y};
    } else {
        pointer_calls_.push_back({PointerCall::Kind::MoveTo, to.x, to.y});
    }
    send_next_pointer_call();
}

void PortalSession::move_pointer_by(double dx, double dy) {
    if (session_.path().isEmpty() || failed_) {
        return;
    }
    if (!pointer_calls_.empty() && pointer_calls_.back().kind == PointerCall::Kind::MoveBy) {
        pointer_calls_.back().x += dx;
        pointer_calls_.back().y += dy;
    } else {
        pointer_calls_.push_back({PointerCall::Kind::MoveBy, dx, dy});
    }
    send_next_pointer_call();
}

void PortalSession::click_left() {
    if (session_.path().isEmpty() || failed_) {
        return;
    }
    pointer_calls_.push_back({PointerCall::Kind::Button, 0, 0, 1});
    pointer_calls_.push_back({PointerCall::Kind::Button, 0, 0, 0});
    send_next_pointer_call();
}

void PortalSession::send_next_pointer_call() {
    if (pointer_call_out_ || pointer_calls_.empty()) {
        return;
    }
    const PointerCall next = pointer_calls_.front();
    pointer_calls_.pop_front();
    QDBusMessage message;
    switch (next.kind) {
        case PointerCall::Kind::MoveTo:
            message = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop,
                                                     QStringLiteral("NotifyPointerMotionAbsolute"));
            message << QVariant::fromValue(session_) << QVariantMap()
                    << QVariant::fromValue<uint>(stream_node_) << next.x << next.y;
            break;
        case PointerCall::Kind::MoveBy:
            message = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop,
                                                     QStringLiteral("NotifyPointerMotion"));
            message << QVariant::fromValue(session_) << QVariantMap() << next.x << next.y;
            break;
        case PointerCall::Kind::Button:
            message = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop,
                                                     QStringLiteral("NotifyPointerButton"));
            message << QVariant::fromValue(session_) << QVariantMap() << kLeftButton
                    << QVariant::fromValue<uint>(next.pressed);
            break;
    }
    pointer_call_out_ = true;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        pointer_call_out_ = false;
        if (call->isError()) {
            qCWarning(portal_log) << "pointer call failed:" << call->error().message();
        }
        send_next_pointer_call();
    });
}

}  // namespace pelmorand
