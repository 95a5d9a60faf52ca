#pragma once

#include <systemd/sd-bus.h>

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/wayland/sd_bus_driver.h"
#include "desktop/wayland/session_machine.h"
#include "platform/geometry.h"

namespace pelmorand {

// One remote-desktop session of the desktop portal (org.freedesktop.portal.RemoteDesktop with a
// ScreenCast stream of one monitor that carries the pointer's position), over a D-Bus connection
// of its own (sd-bus), driven from the thread's event loop: a pointer step costs no thread
// wake-up besides its reply's. The portal accepts pointer calls only from the connection that
// created the session, so the whole session lives on it. Every call is asynchronous: requests
// answer through the portal's Request objects, whose Response signal is subscribed before each
// call, at the path the portal will use; when the call's reply names another request path (older
// portals), that one is followed. Pointer calls go out one at a time, each after the previous
// one's reply, since the portal may otherwise reorder them (a press overtaking the move before
// it).
class PortalSession final : public QObject, public PortalConnection {
public:
    PortalSession(unsigned remote_desktop_version, PortalAnswers answers);
    ~PortalSession() override;  // closes the session when close() has not
    PortalSession(const PortalSession&) = delete;
    PortalSession& operator=(const PortalSession&) = delete;

    void start(const std::string& restore_token) override;
    void open_remote(uint32_t stream_node) override;
    // The calls of one event go out together once it is handled (when the thread is about to
    // wait). A motion still waiting (behind a click) is replaced by a later one.
    void move_pointer(LogicalPoint to) override;
    // Waiting distances add up.
    void move_pointer_by(double dx, double dy) override;
    void click_left() override;
    void close(bool at_exit) override;

    // One entry of a request's options (a{sv}): an unsigned, a boolean or a string.
    struct Option {
        const char* key;
        char type;  // 'u', 'b' or 's'
        uint32_t number = 0;
        std::string text;
    };

private:
    using Answer = std::function<void(const DBusDict&)>;
    // `leading`: the call's string arguments before its options, each with its type ('o', 's').
    void call_request(const char* interface, const char* method,
                      const std::vector<std::pair<char, std::string>>& leading,
                      const std::vector<Option>& options, Answer answer);
    static int request_replied(sd_bus_message* reply, void* self, sd_bus_error*);
    static int request_answered(sd_bus_message* signal, void* self, sd_bus_error*);
    static int remote_replied(sd_bus_message* reply, void* self, sd_bus_error*);
    static int session_closed(sd_bus_message* signal, void* self, sd_bus_error*);
    static int portal_owner_changed(sd_bus_message* signal, void* self, sd_bus_error*);
    static int pointer_replied(sd_bus_message* reply, void* self, sd_bus_error*);
    void listen_at(const std::string& request_path);
    void stop_listening();
    void created(const DBusDict& results);
    void sources_selected();
    void devices_selected();
    // Marks the session finished (false when it already was) and logs why.
    bool finish(const std::string& why);
    void fail(const std::string& why);
    // Fails once the current event is handled: for what start() cannot do at once.
    void fail_later(const std::string& why);
    void send_pointer_calls_soon();
    void send_next_pointer_call();
    // Sends `message` (taken over) with `replied` for its reply into `slot`; a negative errno
    // when it could not go out.
    int send(sd_bus_message* message, sd_bus_message_handler_t replied, sd_bus_slot** slot,
             uint64_t timeout_us);

    unsigned version_;
    PortalAnswers answers_;
    sd_bus* bus_ = nullptr;  // owned; null when no bus could be reached
    std::unique_ptr<SdBusDriver> driver_;
    std::string sender_path_part_;
    std::string pending_request_path_;
    std::string predicted_path_;  // where the request waited for was expected to answer
    std::string pending_method_;  // the request's method, for the sentence when it is refused
    Answer pending_answer_;
    sd_bus_slot* request_reply_slot_ = nullptr;
    sd_bus_slot* response_slot_ = nullptr;
    sd_bus_slot* remote_slot_ = nullptr;
    sd_bus_slot* closed_slot_ = nullptr;
    sd_bus_slot* owner_slot_ = nullptr;
    std::string session_;
    uint32_t stream_node_ = 0;
    std::string restore_token_;
    bool finished_ = false;  // failed or closed: nothing more is sent or answered
    struct PointerCall {
        enum class Kind { MoveTo, MoveBy, Button } kind;
        double x = 0, y = 0;   // MoveTo: the point; MoveBy: the distance
        uint32_t pressed = 0;  // Button
    };
    std::deque<PointerCall> pointer_calls_;
    sd_bus_slot* pointer_slot_ = nullptr;  // the pointer call out, until its reply
};

}  // namespace pelmorand
