#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "desktop/wayland/session_machine.h"
#include "desktop/wayland/shared_monitor.h"

class QDBusMessage;
class QDBusServiceWatcher;

namespace pelmorand {

// What the desktop's portals offer for driving and reading the pointer, read once at start.
struct PortalOffer {
    QString problem;              // empty when the program can run; else a sentence naming the gap
    unsigned remote_desktop_version = 0;  // 2 and later can keep the user's grant
    bool mutter_idle_monitor = false;     // org.gnome.Mutter.IdleMonitor answers
};
// Asks the session bus without waiting for it: `answered` runs later, in `context`'s thread, once
// every reply is in or has timed out (10 s), and not at all when `context` is gone by then.
void probe_portals(QObject* context, std::function<void(PortalOffer)> answered);

// One remote-desktop session of the desktop portal (org.freedesktop.portal.RemoteDesktop with a
// ScreenCast stream of one monitor that carries the pointer's position), over Qt D-Bus. Every
// call is asynchronous: requests answer through the portal's Request objects, whose Response
// signal is subscribed before each call, at the path the portal will use; when the call's reply
// names another request path (older portals), that one is followed. Pointer calls go out one at
// a time, each after the previous one's reply, since the portal may otherwise reorder them (a
// press overtaking the move before it).
class PortalSession final : public QObject, protected QDBusContext, public PortalConnection {
    Q_OBJECT
public:
    PortalSession(unsigned remote_desktop_version, PortalAnswers answers);
    ~PortalSession() override;  // closes the session when close() has not

    void start(const std::string& restore_token) override;
    void open_remote(uint32_t stream_node) override;
    // The calls of one event go out together once it is handled (when the thread is about to
    // wait). A motion still waiting (behind a click) is replaced by a later one.
    void move_pointer(LogicalPoint to) override;
    // Waiting distances add up.
    void move_pointer_by(double dx, double dy) override;
    void click_left() override;
    void close(bool at_exit) override;

private slots:
    void request_answered(uint response, const QVariantMap& results);
    void session_closed(const QVariantMap& details);

private:
    using Answer = std::function<void(const QVariantMap&)>;
    void call_request(const QString& interface, const QString& method, QList<QVariant> arguments,
                      QVariantMap options, Answer answer);
    void listen_at(const QString& request_path);
    void stop_listening();
    void created(const QVariantMap& results);
    void sources_selected();
    void devices_selected();
    // Marks the session finished (false when it already was) and logs why.
    bool finish(const QString& why);
    void fail(const QString& why);
    void send_pointer_calls_soon();
    void send_next_pointer_call();
    void watch_pointer_reply();

    unsigned version_;
    PortalAnswers answers_;
    QString sender_path_part_;
    QString pending_request_path_;
    Answer pending_answer_;
    QDBusObjectPath session_;
    uint32_t stream_node_ = 0;
    QString restore_token_;
    std::unique_ptr<QDBusServiceWatcher> portal_watch_;
    bool finished_ = false;  // failed or closed: nothing more is sent or answered
    struct PointerCall {
        enum class Kind { MoveTo, MoveBy, Button } kind;
        double x = 0, y = 0;  // MoveTo: the point; MoveBy: the distance
        uint pressed = 0;     // Button
    };
    std::deque<PointerCall> pointer_calls_;
    std::optional<QDBusPendingCall> pointer_call_out_;  // until its reply has been seen
    bool pointer_reply_watched_ = false;
};

}  // namespace pelmorand
