#include "desktop/wayland/portal_session.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QLoggingCategory>
#include <QTimer>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <unistd.h>

#include "desktop/linux/dbus_value_qt.h"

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
constexpr int kCloseAtExitTimeoutMs = 1000;
constexpr int kNoTimeout = std::numeric_limits<int>::max();  // D-Bus's "infinite"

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
        offer.problem = QStringLiteral("there is no session bus, so the desktop portals cannot be reached");
        QTimer::singleShot(0, context, [answered = std::move(answered), offer] { answered(offer); });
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

PortalSession::PortalSession(unsigned remote_desktop_version, PortalAnswers answers)
    : version_(remote_desktop_version), answers_(std::move(answers)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Request paths name the caller: its unique name without ':' and with '_' for '.'.
    sender_path_part_ = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    // The pointer calls of each event go out once it is handled, without an event of their own.
    if (QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance()) {
        connect(events, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!pointer_calls_.empty()) {
                send_next_pointer_call();
            }
        });
    }
    portal_watch_ = std::make_unique<QDBusServiceWatcher>(
        kService, bus, QDBusServiceWatcher::WatchForUnregistration);
    connect(portal_watch_.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        fail(QStringLiteral("The desktop's portal service stopped, so the run was ended. Press RUN "
                            "to start a new one."));
    });
}

PortalSession::~PortalSession() { close(false); }

void PortalSession::close(bool at_exit) {
    if (finished_ && pending_request_path_.isEmpty() && session_.path().isEmpty()) {
        return;
    }
    finished_ = true;
    pointer_calls_.clear();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // When the program ends next, the calls are waited for (briefly): a call only queued may
    // never leave before the connection closes.
    const auto send = [&bus, at_exit](const QDBusMessage& message) {
        if (at_exit) {
            bus.call(message, QDBus::Block, kCloseAtExitTimeoutMs);
        } else {
            bus.asyncCall(message);
        }
    };
    if (!pending_request_path_.isEmpty()) {
        const QString request = pending_request_path_;
        stop_listening();
        // A dialog still open goes away with its request.
        send(QDBusMessage::createMethodCall(kService, request, kRequest, QStringLiteral("Close")));
    }
    if (!session_.path().isEmpty()) {
        bus.disconnect(kService, session_.path(), kSession, QStringLiteral("Closed"), this,
                       SLOT(session_closed(QVariantMap)));
        send(QDBusMessage::createMethodCall(kService, session_.path(), kSession,
                                            QStringLiteral("Close")));
        session_ = QDBusObjectPath();
    }
}

void PortalSession::listen_at(const QString& request_path) {
    pending_request_path_ = request_path;
    QDBusConnection::sessionBus().connect(kService, request_path, kRequest,
                                          QStringLiteral("Response"), this,
                                          SLOT(request_answered(uint, QVariantMap)));
}

void PortalSession::stop_listening() {
    if (pending_request_path_.isEmpty()) {
        return;
    }
    QDBusConnection::sessionBus().disconnect(kService, pending_request_path_, kRequest,
                                             QStringLiteral("Response"), this,
                                             SLOT(request_answered(uint, QVariantMap)));
    pending_request_path_.clear();
}

void PortalSession::call_request(const QString& interface, const QString& method,
                                 QList<QVariant> arguments, QVariantMap options, Answer answer) {
    if (finished_) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Unique for the life of the connection: the portal may keep an answered request exported.
    static unsigned tokens_issued = 0;
    const QString token = QStringLiteral("pelmorand%1").arg(++tokens_issued);
    options.insert(QStringLiteral("handle_token"), token);
    // Subscribed before the call, so an answer cannot come before anyone listens.
    stop_listening();
    const QString predicted =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender_path_part_, token);
    listen_at(predicted);
    pending_answer_ = std::move(answer);
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    arguments.append(options);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method, predicted](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *call;
                if (reply.isError()) {
                    fail(QStringLiteral("The desktop refused to start the session for moving the "
                                        "mouse pointer (%1: %2).")
                             .arg(method, reply.error().message()));
                    return;
                }
                // The portal's documentation: the returned handle is the request's; a portal
                // older than the handle_token option answers at a path of its own choosing.
                const QString handle = reply.value().path();
                if (!finished_ && pending_request_path_ == predicted && handle != predicted &&
                    !handle.isEmpty()) {
                    qCInfo(portal_log) << "the request answers at" << handle << "not" << predicted;
                    stop_listening();
                    listen_at(handle);
                }
            });
}

void PortalSession::request_answered(uint response, const QVariantMap& results) {
    // Only the request waited for answers; a late signal of an earlier one is not its answer.
    if (!calledFromDBus() || message().path() != pending_request_path_) {
        return;
    }
    stop_listening();
    Answer answer = std::move(pending_answer_);
    pending_answer_ = nullptr;
    if (finished_) {
        return;
    }
    if (response == 1) {
        // The user's answer: the session machine words it for the desktop's dialog.
        if (finish(QStringLiteral("the user declined in the dialog")) && answers_.declined) {
            answers_.declined();
        }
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

void PortalSession::start(const std::string& restore_token) {
    restore_token_ = QString::fromStdString(restore_token);
    // A session that is still closing keeps its name: each gets its own.
    static unsigned sessions_asked = 0;
    call_request(kRemoteDesktop, QStringLiteral("CreateSession"), {},
                 {{QStringLiteral("session_handle_token"),
                   QStringLiteral("pelmorand_session%1").arg(++sessions_asked)}},
                 [this](const QVariantMap& results) { created(results); });
}

void PortalSession::created(const QVariantMap& results) {
    // Documented as a string; some portals send an object path.
    const DBusValue handle = dbus_value_from_qt(results.value(QStringLiteral("session_handle")));
    const std::string* path = handle.as_string();
    if (path == nullptr || !QDBusObjectPath(QString::fromStdString(*path)).path().startsWith('/')) {
        fail(QStringLiteral("The desktop did not open the session for moving the mouse pointer, so "
                            "no run was started."));
        return;
    }
    session_ = QDBusObjectPath(QString::fromStdString(*path));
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
                 [this](const QVariantMap& results) {
                     // Read by what each value holds; the session machine checks the types.
                     answers_.started(dbus_dict_from_qt(results));
                 });
}

void PortalSession::open_remote(uint32_t stream_node) {
    if (finished_ || session_.path().isEmpty()) {
        return;
    }
    stream_node_ = stream_node;
    QDBusMessage open = QDBusMessage::createMethodCall(kService, kPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    open << QVariant::fromValue(session_) << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(open), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // A typed reply checks the signature: another one reads as an error.
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
        if (reply.isError() || !reply.value().isValid()) {
            fail(QStringLiteral("The desktop did not hand over the screen stream, so the "
                                "run was ended."));
            return;
        }
        const int fd = fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            fail(QStringLiteral("The screen stream could not be opened, so the run was ended."));
            return;
        }
        if (finished_) {
            ::close(fd);
            return;
        }
        answers_.remote_opened(fd);  // the session machine closes it when it came too late
    });
}

void PortalSession::session_closed(const QVariantMap&) {
    QDBusConnection::sessionBus().disconnect(kService, session_.path(), kSession,
                                             QStringLiteral("Closed"), this,
                                             SLOT(session_closed(QVariantMap)));
    session_ = QDBusObjectPath();
    fail(QStringLiteral("The desktop ended the screen sharing, so the run was ended."));
}

bool PortalSession::finish(const QString& why) {
    if (finished_) {
        return false;
    }
    finished_ = true;
    qCInfo(portal_log) << why;
    pointer_calls_.clear();
    return true;
}

void PortalSession::fail(const QString& why) {
    if (finish(why)) {
        answers_.failed(why.toStdString());
    }
}

void PortalSession::move_pointer(LogicalPoint to) {
    if (session_.path().isEmpty() || finished_) {
        return;
    }
    // A motion still waiting is overtaken by this one; a press waiting keeps its place.
    if (!pointer_calls_.empty() && pointer_calls_.back().kind == PointerCall::Kind::MoveTo) {
        pointer_calls_.back() = {PointerCall::Kind::MoveTo, to.x, to.y};
    } else {
        pointer_calls_.push_back({PointerCall::Kind::MoveTo, to.x, to.y});
    }
    send_pointer_calls_soon();
}

void PortalSession::move_pointer_by(double dx, double dy) {
    if (session_.path().isEmpty() || finished_) {
        return;
    }
    if (!pointer_calls_.empty() && pointer_calls_.back().kind == PointerCall::Kind::MoveBy) {
        pointer_calls_.back().x += dx;
        pointer_calls_.back().y += dy;
    } else {
        pointer_calls_.push_back({PointerCall::Kind::MoveBy, dx, dy});
    }
    send_pointer_calls_soon();
}

void PortalSession::click_left() {
    if (session_.path().isEmpty() || finished_) {
        return;
    }
    pointer_calls_.push_back({PointerCall::Kind::Button, 0, 0, 1});
    pointer_calls_.push_back({PointerCall::Kind::Button, 0, 0, 0});
    send_pointer_calls_soon();
}

void PortalSession::send_pointer_calls_soon() {
    // When the GUI thread is about to wait for its next event, so that the calls of one step
    // are seen together: a move followed by a press in the same step is then known to need its
    // reply waited for. Without an event loop (nothing would send them later) they go at once.
    if (QAbstractEventDispatcher::instance() == nullptr) {
        send_next_pointer_call();
    }
}

void PortalSession::send_next_pointer_call() {
    // Each call waits for the previous one's reply: the portal handles every call in a thread of
    // its own, so calls sent together may reach the desktop in any order (a press before the
    // move to its place, a step of the spiral before the one ahead of it). The reply is looked
    // at when the next call is due: the mover's steps come 50 ms apart and the portal answers
    // within milliseconds, so a reply that came meanwhile wakes nothing here; only a reply
    // still missing then is waited for.
    if (pointer_call_out_) {
        if (!pointer_call_out_->isFinished()) {
            watch_pointer_reply();
            return;
        }
        if (pointer_call_out_->isError()) {
            qCWarning(portal_log) << "pointer call failed:" << pointer_call_out_->error().message();
        }
        pointer_call_out_.reset();
    }
    if (pointer_calls_.empty() || finished_) {
        return;
    }
    const PointerCall next = pointer_calls_.front();
    pointer_calls_.pop_front();
    QDBusMessage message;
    switch (next.kind) {
        case PointerCall::Kind::MoveTo:
            message = QDBusMessage::createMethodCall(
                kService, kPath, kRemoteDesktop, QStringLiteral("NotifyPointerMotionAbsolute"));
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
    // Without a time-out of its own: a time-out is a timer set and killed on the D-Bus thread
    // for every step of the mover. A portal that stops answering is caught anyway: its service
    // going away and the stream's reports stopping both end the session.
    pointer_call_out_ = QDBusConnection::sessionBus().asyncCall(message, kNoTimeout);
}

void PortalSession::watch_pointer_reply() {
    if (pointer_reply_watched_ || !pointer_call_out_) {
        return;
    }
    pointer_reply_watched_ = true;
    auto* watcher = new QDBusPendingCallWatcher(*pointer_call_out_, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                pointer_reply_watched_ = false;
                send_next_pointer_call();
            });
}

}  // namespace pelmorand
