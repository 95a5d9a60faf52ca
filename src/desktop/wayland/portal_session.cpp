#include "desktop/wayland/portal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QString>
#include <QTimer>
#include <cstring>

#include "desktop/linux/dbus_value_sdbus.h"

namespace pelmorand {
namespace {

Q_LOGGING_CATEGORY(portal_log, "pelmorand.portal", QtWarningMsg)

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";
// The portal's service losing its owner: the desktop's portal stopped or crashed.
constexpr const char* kPortalOwnerMatch =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.freedesktop.portal.Desktop'";

constexpr uint32_t kPointerDevice = 2;
constexpr uint32_t kMonitorSource = 1;
constexpr uint32_t kCursorAsMetadata = 4;
constexpr uint32_t kPersistUntilRevoked = 2;
constexpr int32_t kLeftButton = 0x110;   // BTN_LEFT of the Linux input codes
constexpr uint64_t kDefaultTimeout = 0;  // sd-bus's own, 25 s, as for any method call
constexpr uint64_t kNoTimeout = UINT64_MAX;
constexpr uint64_t kCloseAtExitTimeoutUs = 1000000;

const std::string kNotOpened =
    "The desktop did not open the session for moving the mouse pointer, so no run was started.";
const std::string kPortalStopped =
    "The desktop's portal service stopped, so the run was ended. Press RUN to start a new one.";

uint64_t monotonic_now_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// Appends `options` as an a{sv}.
int append_options(sd_bus_message* message, const std::vector<PortalSession::Option>& options) {
    int r = sd_bus_message_open_container(message, SD_BUS_TYPE_ARRAY, "{sv}");
    for (const PortalSession::Option& option : options) {
        if (r < 0) {
            return r;
        }
        switch (option.type) {
            case 'u':
                r = sd_bus_message_append(message, "{sv}", option.key, "u", option.number);
                break;
            case 'b':
                r = sd_bus_message_append(message, "{sv}", option.key, "b",
                                          static_cast<int>(option.number != 0));
                break;
            default:
                r = sd_bus_message_append(message, "{sv}", option.key, "s", option.text.c_str());
                break;
        }
    }
    return r < 0 ? r : sd_bus_message_close_container(message);
}

// An error reply's words: its message, else its name.
std::string error_words(sd_bus_message* reply) {
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    if (error == nullptr) {
        const char* signature = sd_bus_message_get_signature(reply, true);
        return std::string("unexpected reply signature \"") + (signature ? signature : "") + "\"";
    }
    if (error->message != nullptr && error->message[0] != '\0') {
        return error->message;
    }
    return error->name != nullptr ? error->name : "unknown error";
}

}  // namespace

PortalSession::PortalSession(unsigned remote_desktop_version, PortalAnswers answers)
    : version_(remote_desktop_version), answers_(std::move(answers)) {
    // A connection of the session's own (DBUS_SESSION_BUS_ADDRESS, else the user's bus): its
    // replies are read on this thread, when they come, with no D-Bus thread in between.
    if (sd_bus_open_user(&bus_) < 0) {
        bus_ = nullptr;
        return;
    }
    // A lost bus ends the session, never the program.
    sd_bus_set_exit_on_disconnect(bus_, 0);
    // Request paths name the caller: its unique name without ':' and with '_' for '.'. Learning
    // it waits for the bus daemon's welcome, one local round trip, as any new connection does.
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus_, &unique) < 0 || unique == nullptr || unique[0] != ':') {
        bus_ = sd_bus_flush_close_unref(bus_);
        return;
    }
    sender_path_part_ = unique + 1;
    for (char& c : sender_path_part_) {
        if (c == '.') {
            c = '_';
        }
    }
    driver_ = std::make_unique<SdBusDriver>(bus_, [this] { fail(kPortalStopped); });
    if (sd_bus_add_match_async(bus_, &owner_slot_, kPortalOwnerMatch, &portal_owner_changed,
                               nullptr, this) < 0) {
        qCWarning(portal_log) << "the portal's service cannot be watched";
    }
    // The pointer calls of each event go out once it is handled, without an event of their own.
    if (QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance()) {
        connect(events, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!pointer_calls_.empty()) {
                send_next_pointer_call();
            }
        });
    }
    driver_->rearm();
}

PortalSession::~PortalSession() {
    close(false);
    for (sd_bus_slot** slot : {&request_reply_slot_, &response_slot_, &remote_slot_, &closed_slot_,
                               &owner_slot_, &pointer_slot_}) {
        *slot = sd_bus_slot_unref(*slot);
    }
    driver_.reset();  // before the socket it watches closes
    if (bus_ == nullptr) {
        return;
    }
    // What is still queued (a Close) leaves before the connection ends; a second at most, since
    // the program's thread waits meanwhile.
    const uint64_t until = monotonic_now_us() + 1000000;
    for (;;) {
        const int events = sd_bus_get_events(bus_);
        const uint64_t now = monotonic_now_us();
        if (events < 0 || (events & POLLOUT) == 0 || now >= until) {
            break;
        }
        if (sd_bus_process(bus_, nullptr) < 0 || sd_bus_wait(bus_, until - now) < 0) {
            break;
        }
    }
    bus_ = sd_bus_close_unref(bus_);
}

int PortalSession::send(sd_bus_message* message, sd_bus_message_handler_t replied,
                        sd_bus_slot** slot, uint64_t timeout_us) {
    *slot = sd_bus_slot_unref(*slot);
    const int r = sd_bus_call_async(bus_, slot, message, replied, this, timeout_us);
    sd_bus_message_unref(message);
    if (r < 0) {
        *slot = nullptr;
        return r;
    }
    driver_->rearm();  // the call may still wait to leave
    return 0;
}

void PortalSession::close(bool at_exit) {
    if (finished_ && pending_request_path_.empty() && session_.empty()) {
        return;
    }
    finished_ = true;
    pointer_calls_.clear();
    if (bus_ == nullptr) {
        return;
    }
    // Replies still to come would be answered by no one.
    for (sd_bus_slot** slot : {&request_reply_slot_, &remote_slot_, &pointer_slot_}) {
        *slot = sd_bus_slot_unref(*slot);
    }
    // When the program ends next, the calls are waited for (briefly): a call only queued may
    // never leave before the connection closes.
    const auto send_close = [this, at_exit](const std::string& path, const char* interface) {
        sd_bus_message* message = nullptr;
        if (sd_bus_message_new_method_call(bus_, &message, kService, path.c_str(), interface,
                                           "Close") < 0) {
            return;
        }
        if (at_exit) {
            sd_bus_error error = SD_BUS_ERROR_NULL;
            sd_bus_message* reply = nullptr;
            sd_bus_call(bus_, message, kCloseAtExitTimeoutUs, &error, &reply);
            sd_bus_message_unref(reply);
            sd_bus_error_free(&error);
        } else {
            sd_bus_send(bus_, message, nullptr);
        }
        sd_bus_message_unref(message);
    };
    if (!pending_request_path_.empty()) {
        const std::string request = pending_request_path_;
        stop_listening();
        // A dialog still open goes away with its request.
        send_close(request, kRequest);
    }
    if (!session_.empty()) {
        closed_slot_ = sd_bus_slot_unref(closed_slot_);
        send_close(session_, kSession);
        session_.clear();
    }
    if (driver_) {
        driver_->rearm();
    }
}

void PortalSession::listen_at(const std::string& request_path) {
    pending_request_path_ = request_path;
    if (sd_bus_match_signal_async(bus_, &response_slot_, kService, request_path.c_str(), kRequest,
                                  "Response", &request_answered, nullptr, this) < 0) {
        fail(kNotOpened);
    }
}

void PortalSession::stop_listening() {
    response_slot_ = sd_bus_slot_unref(response_slot_);
    pending_request_path_.clear();
}

void PortalSession::call_request(const char* interface, const char* method,
                                 const std::vector<std::pair<char, std::string>>& leading,
                                 const std::vector<Option>& options, Answer answer) {
    if (finished_) {
        return;
    }
    // Unique for the life of the process: the portal may keep an answered request exported.
    static unsigned tokens_issued = 0;
    const std::string token = "pelmorand" + std::to_string(++tokens_issued);
    // Subscribed before the call, so an answer cannot come before anyone listens.
    stop_listening();
    predicted_path_ = "/org/freedesktop/portal/desktop/request/" + sender_path_part_ + "/" + token;
    listen_at(predicted_path_);
    if (finished_) {
        return;
    }
    pending_answer_ = std::move(answer);
    pending_method_ = method;
    sd_bus_message* message = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &message, kService, kPath, interface, method);
    for (const auto& [type, text] : leading) {
        if (r >= 0) {
            r = sd_bus_message_append_basic(message, type, text.c_str());
        }
    }
    std::vector<Option> all = options;
    all.push_back({"handle_token", 's', 0, token});
    if (r >= 0) {
        r = append_options(message, all);
    }
    if (r < 0) {
        sd_bus_message_unref(message);
    } else {
        r = send(message, &request_replied, &request_reply_slot_, kDefaultTimeout);
    }
    if (r < 0) {
        fail("The desktop refused to start the session for moving the mouse pointer (" +
             pending_method_ + ": " + std::strerror(-r) + ").");
    }
}

int PortalSession::request_replied(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto& session = *static_cast<PortalSession*>(self);
    session.request_reply_slot_ = sd_bus_slot_unref(session.request_reply_slot_);
    if (session.finished_) {
        return 0;
    }
    const char* handle = nullptr;
    if (sd_bus_message_is_method_error(reply, nullptr) ||
        !sd_bus_message_has_signature(reply, "o") ||
        sd_bus_message_read_basic(reply, 'o', &handle) <= 0) {
        session.fail("The desktop refused to start the session for moving the mouse pointer (" +
                     session.pending_method_ + ": " + error_words(reply) + ").");
        return 0;
    }
    // The portal's documentation: the returned handle is the request's; a portal older than the
    // handle_token option answers at a path of its own choosing.
    const std::string answered_at = handle;
    if (session.pending_request_path_ == session.predicted_path_ &&
        answered_at != session.predicted_path_ && !answered_at.empty()) {
        qCInfo(portal_log) << "the request answers at" << QString::fromStdString(answered_at)
                           << "not" << QString::fromStdString(session.predicted_path_);
        session.stop_listening();
        session.listen_at(answered_at);
    }
    return 0;
}

int PortalSession::request_answered(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& session = *static_cast<PortalSession*>(self);
    // Only the request waited for answers; a late signal of an earlier one is not its answer.
    const char* path = sd_bus_message_get_path(signal);
    if (path == nullptr || session.pending_request_path_ != path) {
        return 0;
    }
    session.stop_listening();
    Answer answer = std::move(session.pending_answer_);
    session.pending_answer_ = nullptr;
    if (session.finished_) {
        return 0;
    }
    uint32_t response = 0;
    DBusDict results;
    if (!sd_bus_message_has_signature(signal, "ua{sv}") ||
        sd_bus_message_read_basic(signal, 'u', &response) <= 0 ||
        !read_dbus_dict(signal, results)) {
        session.fail(kNotOpened);
        return 0;
    }
    if (response == 1) {
        // The user's answer: the session machine words it for the desktop's dialog.
        if (session.finish("the user declined in the dialog") && session.answers_.declined) {
            session.answers_.declined();
        }
        return 0;
    }
    if (response != 0) {
        session.fail(kNotOpened);
        return 0;
    }
    if (answer) {
        answer(results);
    }
    return 0;
}

void PortalSession::start(const std::string& restore_token) {
    restore_token_ = restore_token;
    if (bus_ == nullptr) {
        fail_later(
            "The desktop's portals could not be reached (no session bus), so no run was "
            "started.");
        return;
    }
    // A session that is still closing keeps its name: each gets its own.
    static unsigned sessions_asked = 0;
    call_request(
        kRemoteDesktop, "CreateSession", {},
        {{"session_handle_token", 's', 0, "pelmorand_session" + std::to_string(++sessions_asked)}},
        [this](const DBusDict& results) { created(results); });
}

void PortalSession::created(const DBusDict& results) {
    // Documented as a string; some portals send an object path.
    const auto handle = results.find("session_handle");
    const std::string* path = handle == results.end() ? nullptr : handle->second.as_string();
    if (path == nullptr || !sd_bus_object_path_is_valid(path->c_str())) {
        fail(kNotOpened);
        return;
    }
    session_ = *path;
    if (sd_bus_match_signal_async(bus_, &closed_slot_, kService, session_.c_str(), kSession,
                                  "Closed", &session_closed, nullptr, this) < 0) {
        fail(kNotOpened);
        return;
    }
    std::vector<Option> options{{"types", 'u', kPointerDevice, {}}};
    if (version_ >= 2) {
        options.push_back({"persist_mode", 'u', kPersistUntilRevoked, {}});
        if (!restore_token_.empty()) {
            options.push_back({"restore_token", 's', 0, restore_token_});
        }
    }
    call_request(kRemoteDesktop, "SelectDevices", {{'o', session_}}, options,
                 [this](const DBusDict&) { devices_selected(); });
}

void PortalSession::devices_selected() {
    call_request(kScreenCast, "SelectSources", {{'o', session_}},
                 {{"types", 'u', kMonitorSource, {}},
                  {"multiple", 'b', 0, {}},
                  {"cursor_mode", 'u', kCursorAsMetadata, {}}},
                 [this](const DBusDict&) { sources_selected(); });
}

void PortalSession::sources_selected() {
    call_request(kRemoteDesktop, "Start", {{'o', session_}, {'s', ""}}, {},
                 [this](const DBusDict& results) {
                     // Read by what each value holds; the session machine checks the types.
                     answers_.started(results);
                 });
}

void PortalSession::open_remote(uint32_t stream_node) {
    if (finished_ || session_.empty()) {
        return;
    }
    stream_node_ = stream_node;
    sd_bus_message* message = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &message, kService, kPath, kScreenCast,
                                           "OpenPipeWireRemote");
    if (r >= 0) {
        r = sd_bus_message_append(message, "oa{sv}", session_.c_str(), 0);
    }
    if (r < 0) {
        sd_bus_message_unref(message);
    } else {
        r = send(message, &remote_replied, &remote_slot_, kDefaultTimeout);
    }
    if (r < 0) {
        fail("The desktop did not hand over the screen stream, so the run was ended.");
    }
}

int PortalSession::remote_replied(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto& session = *static_cast<PortalSession*>(self);
    session.remote_slot_ = sd_bus_slot_unref(session.remote_slot_);
    if (session.finished_) {
        return 0;
    }
    // The descriptor stays the reply's (closed with it); the stream gets a copy of its own.
    int received = -1;
    if (sd_bus_message_is_method_error(reply, nullptr) ||
        !sd_bus_message_has_signature(reply, "h") ||
        sd_bus_message_read_basic(reply, 'h', &received) <= 0 || received < 0) {
        session.fail("The desktop did not hand over the screen stream, so the run was ended.");
        return 0;
    }
    const int fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        session.fail("The screen stream could not be opened, so the run was ended.");
        return 0;
    }
    session.answers_.remote_opened(fd);  // the session machine closes it when it came too late
    return 0;
}

int PortalSession::session_closed(sd_bus_message*, void* self, sd_bus_error*) {
    auto& session = *static_cast<PortalSession*>(self);
    // Whatever it carries: the session is gone.
    session.closed_slot_ = sd_bus_slot_unref(session.closed_slot_);
    session.session_.clear();
    session.fail("The desktop ended the screen sharing, so the run was ended.");
    return 0;
}

int PortalSession::portal_owner_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& session = *static_cast<PortalSession*>(self);
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (!sd_bus_message_has_signature(signal, "sss") ||
        sd_bus_message_read(signal, "sss", &name, &old_owner, &new_owner) < 0) {
        return 0;  // not the bus daemon's announcement
    }
    if (std::strcmp(name, kService) == 0 && new_owner[0] == '\0') {
        session.fail(kPortalStopped);
    }
    return 0;
}

bool PortalSession::finish(const std::string& why) {
    if (finished_) {
        return false;
    }
    finished_ = true;
    qCInfo(portal_log) << QString::fromStdString(why);
    pointer_calls_.clear();
    return true;
}

void PortalSession::fail(const std::string& why) {
    if (finish(why)) {
        answers_.failed(why);
    }
}

void PortalSession::fail_later(const std::string& why) {
    QTimer::singleShot(0, this, [this, why] { fail(why); });
}

void PortalSession::move_pointer(LogicalPoint to) {
    if (session_.empty() || finished_) {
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
    if (session_.empty() || finished_) {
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
    if (session_.empty() || finished_) {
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
    // move to its place, a step of the spiral before the one ahead of it). The reply is read on
    // this thread when it comes, and the next call waiting goes out then.
    if (pointer_slot_ != nullptr || pointer_calls_.empty() || finished_) {
        return;
    }
    const PointerCall next = pointer_calls_.front();
    pointer_calls_.pop_front();
    sd_bus_message* message = nullptr;
    const char* method = next.kind == PointerCall::Kind::MoveTo   ? "NotifyPointerMotionAbsolute"
                         : next.kind == PointerCall::Kind::MoveBy ? "NotifyPointerMotion"
                                                                  : "NotifyPointerButton";
    int r = sd_bus_message_new_method_call(bus_, &message, kService, kPath, kRemoteDesktop, method);
    if (r >= 0) {
        switch (next.kind) {
            case PointerCall::Kind::MoveTo:
                r = sd_bus_message_append(message, "oa{sv}udd", session_.c_str(), 0, stream_node_,
                                          next.x, next.y);
                break;
            case PointerCall::Kind::MoveBy:
                r = sd_bus_message_append(message, "oa{sv}dd", session_.c_str(), 0, next.x, next.y);
                break;
            case PointerCall::Kind::Button:
                r = sd_bus_message_append(message, "oa{sv}iu", session_.c_str(), 0, kLeftButton,
                                          next.pressed);
                break;
        }
    }
    // Without a time-out of its own: a time-out would set and stop a timer for every step of
    // the mover. A portal that stops answering is caught anyway: its service going away and the
    // stream's reports stopping both end the session.
    if (r < 0) {
        sd_bus_message_unref(message);
    } else {
        r = send(message, &pointer_replied, &pointer_slot_, kNoTimeout);
    }
    if (r < 0) {
        qCWarning(portal_log) << "pointer call failed:" << std::strerror(-r);
    }
}

int PortalSession::pointer_replied(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto& session = *static_cast<PortalSession*>(self);
    session.pointer_slot_ = sd_bus_slot_unref(session.pointer_slot_);
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        qCWarning(portal_log) << "pointer call failed:"
                              << QString::fromStdString(error_words(reply));
    }
    session.send_next_pointer_call();
    return 0;
}

}  // namespace pelmorand
