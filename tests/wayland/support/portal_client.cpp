#include "tests/wayland/support/portal_client.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace pelmorand::wayland_e2e {

std::optional<unsigned> remote_desktop_portal_version() {
    QDBusMessage get = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop",
                                                      "/org/freedesktop/portal/desktop",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get.setArguments({QString("org.freedesktop.portal.RemoteDesktop"), QString("version")});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 25000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    bool is_number = false;
    const unsigned version =
        reply.arguments().first().value<QDBusVariant>().variant().toUInt(&is_number);
    if (!is_number) {
        return std::nullopt;
    }
    return version;
}

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";

QDBusConnection bus() {
    return QDBusConnection::sessionBus();
}

// The request object the portal will create for `token` (the sender's unique name without its
// colon, dots made underscores).
QString request_path_for(const QString& token) {
    QString sender = bus().baseService().mid(1).replace('.', '_');
    return QString("%1/request/%2/%3").arg(kPortalPath, sender, token);
}

}  // namespace

PortalRemoteDesktopClient::PortalRemoteDesktopClient() = default;

PortalRemoteDesktopClient::~PortalRemoteDesktopClient() {
    if (!request_path_.isEmpty()) {
        bus().disconnect(kPortal, request_path_, kRequest, "Response", this,
                         SLOT(on_response(uint, QVariantMap)));
    }
    if (!session_.isEmpty()) {
        bus().call(QDBusMessage::createMethodCall(kPortal, session_,
                                                  "org.freedesktop.portal.Session", "Close"),
                   QDBus::Block, 5000);
    }
}

void PortalRemoteDesktopClient::fail(const std::string& why) {
    Outcome outcome;
    outcome.failure = why;
    outcome_ = outcome;
    step_ = Step::None;
}

void PortalRemoteDesktopClient::request(Step step, const QString& interface, const QString& method,
                                        QList<QVariant> arguments_before_options,
                                        QVariantMap options) {
    // Unique in the process: the portal keeps a request's object until it has answered.
    static int tokens = 0;
    const QString token = QString("pelmorand_test_%1").arg(++tokens);
    options.insert("handle_token", token);
    if (!request_path_.isEmpty()) {
        bus().disconnect(kPortal, request_path_, kRequest, "Response", this,
                         SLOT(on_response(uint, QVariantMap)));
    }
    // Subscribed before the call, so that a quick answer is not missed.
    request_path_ = request_path_for(token);
    bus().connect(kPortal, request_path_, kRequest, "Response", this,
                  SLOT(on_response(uint, QVariantMap)));
    step_ = step;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, interface, method);
    arguments_before_options.append(options);
    call.setArguments(arguments_before_options);
    const QDBusMessage reply = bus().call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        fail(method.toStdString() + " failed: " + reply.errorMessage().toStdString());
    }
}

void PortalRemoteDesktopClient::begin(bool with_stream) {
    outcome_.reset();
    with_stream_ = with_stream;
    static int sessions = 0;
    token_ = ++sessions;
    request(Step::CreateSession, kRemoteDesktop, "CreateSession", {},
            {{"session_handle_token", QString("pelmorand_test_session_%1").arg(token_)}});
}

void PortalRemoteDesktopClient::on_response(uint response, const QVariantMap& results) {
    if (response != 0 && step_ != Step::None) {
        Outcome outcome;
        outcome.response = response;
        outcome_ = outcome;
        step_ = Step::None;
        return;
    }
    switch (step_) {
        case Step::CreateSession:
            session_ = results.value("session_handle").toString();
            request(Step::SelectDevices, kRemoteDesktop, "SelectDevices",
                    {QVariant::fromValue(QDBusObjectPath(session_))},
                    {{"types", QVariant::fromValue(uint(1 | 2))}});
            break;
        case Step::SelectDevices:
            if (!with_stream_) {
                request(Step::Start, kRemoteDesktop, "Start",
                        {QVariant::fromValue(QDBusObjectPath(session_)), QString("")}, {});
                break;
            }
            // One monitor, the pointer as metadata (4) as the program asks for it.
            request(Step::SelectSources, kScreenCast, "SelectSources",
                    {QVariant::fromValue(QDBusObjectPath(session_))},
                    {{"types", QVariant::fromValue(uint(1))},
                     {"multiple", false},
                     {"cursor_mode", QVariant::fromValue(uint(4))}});
            break;
        case Step::SelectSources:
            request(Step::Start, kRemoteDesktop, "Start",
                    {QVariant::fromValue(QDBusObjectPath(session_)), QString("")}, {});
            break;
        case Step::Start: {
            Outcome outcome;
            outcome.response = response;
            outcome.devices = results.value("devices").toUInt();
            // streams: a(ua{sv}), the node id first.
            const QDBusArgument streams = results.value("streams").value<QDBusArgument>();
            if (streams.currentType() == QDBusArgument::ArrayType) {
                streams.beginArray();
                if (!streams.atEnd()) {
                    uint node = 0;
                    QVariantMap properties;
                    streams.beginStructure();
                    streams >> node >> properties;
                    streams.endStructure();
                    outcome.stream_node = node;
                }
                streams.endArray();
            }
            outcome_ = outcome;
            step_ = Step::None;
            break;
        }
        case Step::None:
            break;
    }
}

bool PortalRemoteDesktopClient::move_pointer(double x, double y) {
    if (!outcome_ || !outcome_->stream_node || session_.isEmpty()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kRemoteDesktop,
                                                       "NotifyPointerMotionAbsolute");
    call.setArguments({QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap{},
                       QVariant::fromValue(uint(*outcome_->stream_node)), x, y});
    return bus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

bool PortalRemoteDesktopClient::move_pointer_by(double dx, double dy) {
    if (!outcome_ || outcome_->response != 0 || session_.isEmpty()) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortal, kPortalPath, kRemoteDesktop, "NotifyPointerMotion");
    call.setArguments({QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap{}, dx, dy});
    return bus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

bool PortalRemoteDesktopClient::tap_key(std::uint32_t keysym) {
    if (!outcome_ || outcome_->response != 0 || session_.isEmpty()) {
        return false;
    }
    for (const uint state : {1U, 0U}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kRemoteDesktop,
                                                           "NotifyKeyboardKeysym");
        call.setArguments({QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap{},
                           static_cast<int>(keysym), state});
        if (bus().call(call, QDBus::Block, 10000).type() != QDBusMessage::ReplyMessage) {
            return false;
        }
    }
    return true;
}

}  // namespace pelmorand::wayland_e2e
