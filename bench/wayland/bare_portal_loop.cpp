// The Wayland benchmark's yardstick: the least a program can do to keep a GNOME (or KDE) session
// looking busy through the desktop portal. One RemoteDesktop session with a ScreenCast stream of
// one monitor in it, the pointer's position read from the stream's cursor metadata; every 50 ms
// the pointer goes to the next point of the same growing and shrinking circle the mover draws.
// No window, no toolkit: sd-bus for the portal, libpipewire for the stream, which asks for the
// cursor metadata and otherwise takes what the compositor offers (its frame rate, its buffers),
// without mapping the pictures.
//   bare_portal_loop SECONDS
// The portal's dialog must be answered (the benchmark's robot does). Prints "streaming" once the
// stream runs, and at the end how many of its moves the metadata reported back.
#include <fcntl.h>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr uint32_t kPointer = 2;
constexpr uint32_t kMonitor = 1;
constexpr uint32_t kCursorAsMetadata = 4;

[[noreturn]] void fail(const std::string& what, int error = 0) {
    std::fprintf(stderr, "bare_portal_loop: %s%s%s\n", what.c_str(), error != 0 ? ": " : "",
                 error != 0 ? std::strerror(-error) : "");
    std::exit(1);
}

// --- The portal, over sd-bus --------------------------------------------------------------

struct Answer {
    bool came = false;
    uint32_t response = 2;
    std::string session_handle;
    uint32_t node = 0;
    int width = 0;
    int height = 0;
};

// Reads the stream list of Start's results: a(ua{sv}), the first stream's node and size.
int read_streams(sd_bus_message* m, Answer& answer) {
    int r = sd_bus_message_enter_container(m, 'v', "a(ua{sv})");
    if (r < 0) return r;
    if ((r = sd_bus_message_enter_container(m, 'a', "(ua{sv})")) < 0) return r;
    bool first = true;
    while ((r = sd_bus_message_enter_container(m, 'r', "ua{sv}")) > 0) {
        uint32_t node = 0;
        if ((r = sd_bus_message_read(m, "u", &node)) < 0) return r;
        if ((r = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0) return r;
        while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
            const char* key = nullptr;
            if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
            if (first && std::strcmp(key, "size") == 0 &&
                sd_bus_message_verify_type(m, 'v', "(ii)") > 0) {
                if ((r = sd_bus_message_read(m, "v", "(ii)", &answer.width, &answer.height)) < 0)
                    return r;
            } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
                return r;
            }
            if ((r = sd_bus_message_exit_container(m)) < 0) return r;
        }
        if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0) return r;
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
        if (first) answer.node = node;
        first = false;
    }
    if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0) return r;
    return sd_bus_message_exit_container(m);
}

int on_response(sd_bus_message* m, void* data, sd_bus_error*) {
    auto& answer = *static_cast<Answer*>(data);
    answer.came = true;
    if (sd_bus_message_read(m, "u", &answer.response) < 0 ||
        sd_bus_message_enter_container(m, 'a', "{sv}") < 0) {
        answer.response = 2;
        return 0;
    }
    int r = 0;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0) break;
        if (std::strcmp(key, "session_handle") == 0 &&
            sd_bus_message_verify_type(m, 'v', "s") > 0) {
            const char* handle = nullptr;
            if (sd_bus_message_read(m, "v", "s", &handle) >= 0) answer.session_handle = handle;
        } else if (std::strcmp(key, "streams") == 0 &&
                   sd_bus_message_verify_type(m, 'v', "a(ua{sv})") > 0) {
            r = read_streams(m, answer);
        } else {
            r = sd_bus_message_skip(m, "v");
        }
        if (r < 0 || sd_bus_message_exit_container(m) < 0) {
            answer.response = 2;
            break;
        }
    }
    return 0;
}

class Portal {
public:
    Portal() {
        if (int r = sd_bus_open_user(&bus_); r < 0) fail("no session bus", r);
        const char* unique = nullptr;
        if (int r = sd_bus_get_unique_name(bus_, &unique); r < 0) fail("no bus name", r);
        // Request paths name the caller: its unique name without ':' and with '_' for '.'.
        sender_ = unique + 1;
        std::replace(sender_.begin(), sender_.end(), '.', '_');
    }
    ~Portal() { sd_bus_flush_close_unref(bus_); }
    Portal(const Portal&) = delete;
    Portal& operator=(const Portal&) = delete;

    // Calls a portal method that answers through a Request object; waits for its Response.
    // `fill` appends the arguments before the options; `options` appends the options' entries.
    template <typename Fill, typename Options>
    Answer request(const char* interface, const char* method, Fill fill, Options options,
                   std::chrono::seconds patience) {
        const std::string token = "bare" + std::to_string(++tokens_);
        const std::string path = std::string(kPath) + "/request/" + sender_ + "/" + token;
        Answer answer;
        sd_bus_slot* slot = nullptr;
        // Subscribed before the call, so the answer cannot come before anyone listens.
        if (int r = sd_bus_match_signal(bus_, &slot, kService, path.c_str(),
                                        "org.freedesktop.portal.Request", "Response", on_response,
                                        &answer);
            r < 0)
            fail("cannot subscribe to the portal's answer", r);
        sd_bus_message* call = nullptr;
        check(sd_bus_message_new_method_call(bus_, &call, kService, kPath, interface, method));
        fill(call);
        check(sd_bus_message_open_container(call, 'a', "{sv}"));
        entry(call, "handle_token", "s", token.c_str());
        options(call);
        check(sd_bus_message_close_container(call));
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        if (int r = sd_bus_call(bus_, call, 0, &error, &reply); r < 0)
            fail(std::string(method) + " failed: " + (error.message ? error.message : ""), r);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(call);
        sd_bus_error_free(&error);
        const auto until = std::chrono::steady_clock::now() + patience;
        while (!answer.came && std::chrono::steady_clock::now() < until) {
            const int r = sd_bus_process(bus_, nullptr);
            if (r < 0) fail("the bus went away", r);
            if (r == 0) sd_bus_wait(bus_, 200000);
        }
        sd_bus_slot_unref(slot);
        if (!answer.came) fail(std::string("no answer to ") + method);
        if (answer.response != 0) fail(std::string(method) + " was refused");
        return answer;
    }

    int open_pipewire(const std::string& session) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        if (int r = sd_bus_call_method(bus_, kService, kPath, kScreenCast, "OpenPipeWireRemote",
                                       &error, &reply, "oa{sv}", session.c_str(), 0);
            r < 0)
            fail("OpenPipeWireRemote failed", r);
        int fd = -1;
        if (int r = sd_bus_message_read(reply, "h", &fd); r < 0) fail("no PipeWire remote", r);
        fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);  // the reply owns its descriptor
        sd_bus_message_unref(reply);
        if (fd < 0) fail("cannot keep the PipeWire remote");
        return fd;
    }

    void move_to(const std::string& session, uint32_t node, double x, double y) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // Waits for the reply, as the next move must not overtake this one.
        if (int r = sd_bus_call_method(bus_, kService, kPath, kRemoteDesktop,
                                       "NotifyPointerMotionAbsolute", &error, nullptr, "oa{sv}udd",
                                       session.c_str(), 0, node, x, y);
            r < 0)
            fail(std::string("a move failed: ") + (error.message ? error.message : ""), r);
        sd_bus_error_free(&error);
    }

    static void check(int r) {
        if (r < 0) fail("cannot build a portal call", r);
    }
    template <typename Value>
    static void entry(sd_bus_message* m, const char* key, const char* type, Value value) {
        check(sd_bus_message_open_container(m, 'e', "sv"));
        check(sd_bus_message_append(m, "s", key));
        check(sd_bus_message_open_container(m, 'v', type));
        check(sd_bus_message_append(m, type, value));
        check(sd_bus_message_close_container(m));
        check(sd_bus_message_close_container(m));
    }

private:
    sd_bus* bus_ = nullptr;
    std::string sender_;
    int tokens_ = 0;
};

// --- The stream, read for the cursor metadata only ----------------------------------------

struct Stream {
    pw_thread_loop* thread = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    std::mutex lock;
    std::set<std::pair<int, int>> reported;  // every position the metadata gave
    std::atomic<bool> streaming{false};
    std::atomic<long> buffers{0};
};

constexpr int cursor_meta_size(int side) {
    return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4;
}

void on_param_changed(void* data, uint32_t id, const spa_pod* param) {
    auto* s = static_cast<Stream*>(data);
    if (param == nullptr || id != SPA_PARAM_Format) return;
    // The cursor metadata, with room for any bitmap (Mutter sends none to a smaller consumer);
    // the pictures in the compositor's shared memory, never mapped here.
    std::array<uint8_t, 512> buffer{};
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer.data(), buffer.size());
    std::array<const spa_pod*, 2> params{};
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
        SPA_POD_CHOICE_RANGE_Int(cursor_meta_size(384), cursor_meta_size(1),
                                 cursor_meta_size(1024))));
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    if (params[0] != nullptr && params[1] != nullptr) {
        pw_stream_update_params(s->stream, params.data(), params.size());
    }
}

void on_state_changed(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto* s = static_cast<Stream*>(data);
    if (state == PW_STREAM_STATE_STREAMING) s->streaming = true;
    if (state == PW_STREAM_STATE_ERROR) {
        std::fprintf(stderr, "bare_portal_loop: the stream failed: %s\n", error ? error : "");
    }
}

void on_process(void* data) {
    auto* s = static_cast<Stream*>(data);
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(s->stream)) {
        const auto* cursor = static_cast<const spa_meta_cursor*>(
            spa_buffer_find_meta_data(buffer->buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
        if (cursor != nullptr && spa_meta_cursor_is_valid(cursor)) {
            std::lock_guard guard(s->lock);
            s->reported.insert({cursor->position.x, cursor->position.y});
        }
        ++s->buffers;
        pw_stream_queue_buffer(s->stream, buffer);
    }
}

void open_stream(Stream& s, int fd, uint32_t node) {
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = on_state_changed;
        e.param_changed = on_param_changed;
        e.process = on_process;
        return e;
    }();
    s.thread = pw_thread_loop_new("bare-portal-loop", nullptr);
    if (s.thread == nullptr) fail("no PipeWire thread");
    s.context = pw_context_new(pw_thread_loop_get_loop(s.thread), nullptr, 0);
    if (s.context == nullptr || pw_thread_loop_start(s.thread) < 0) fail("no PipeWire context");
    pw_thread_loop_lock(s.thread);
    s.core = pw_context_connect_fd(s.context, fd, nullptr, 0);
    if (s.core == nullptr) fail("cannot connect to PipeWire");
    s.stream = pw_stream_new(s.core, "bare portal loop",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                               "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (s.stream == nullptr) fail("cannot create the stream");
    pw_stream_add_listener(s.stream, &s.listener, &events, &s);
    std::array<uint8_t, 512> buffer{};
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer.data(), buffer.size());
    spa_rectangle size_default{1280, 1024}, size_min{1, 1}, size_max{16384, 16384};
    spa_fraction rate_default{0, 1}, rate_min{0, 1}, rate_max{1000, 1};
    const auto* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size_default, &size_min, &size_max),
        SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&rate_default, &rate_min, &rate_max)));
    if (format == nullptr || pw_stream_connect(s.stream, PW_DIRECTION_INPUT, node,
                                               PW_STREAM_FLAG_AUTOCONNECT, &format, 1) < 0)
        fail("cannot connect the stream");
    pw_thread_loop_unlock(s.thread);
}

void close_stream(Stream& s) {
    pw_thread_loop_lock(s.thread);
    spa_hook_remove(&s.listener);
    pw_stream_destroy(s.stream);
    pw_core_disconnect(s.core);
    pw_thread_loop_unlock(s.thread);
    pw_thread_loop_stop(s.thread);
    pw_context_destroy(s.context);
    pw_thread_loop_destroy(s.thread);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    pw_init(&argc, &argv);
    Portal portal;
    const auto none = [](sd_bus_message*) {};
    const Answer created = portal.request(
        kRemoteDesktop, "CreateSession", none,
        [](sd_bus_message* m) { Portal::entry(m, "session_handle_token", "s", "barebench"); },
        std::chrono::seconds(30));
    const std::string session = created.session_handle;
    if (session.empty()) fail("the portal gave no session");
    const auto in_session = [&](sd_bus_message* m) {
        Portal::check(sd_bus_message_append(m, "o", session.c_str()));
    };
    portal.request(
        kRemoteDesktop, "SelectDevices", in_session,
        [](sd_bus_message* m) { Portal::entry(m, "types", "u", kPointer); },
        std::chrono::seconds(30));
    portal.request(
        kScreenCast, "SelectSources", in_session,
        [](sd_bus_message* m) {
            Portal::entry(m, "types", "u", kMonitor);
            Portal::entry(m, "multiple", "b", 0);
            Portal::entry(m, "cursor_mode", "u", kCursorAsMetadata);
        },
        std::chrono::seconds(30));
    const Answer started = portal.request(
        kRemoteDesktop, "Start",
        [&](sd_bus_message* m) {
            in_session(m);
            Portal::check(sd_bus_message_append(m, "s", ""));
        },
        [](sd_bus_message*) {}, std::chrono::seconds(120));
    if (started.node == 0 || started.width <= 0 || started.height <= 0)
        fail("the portal gave no stream with a size");

    Stream stream;
    open_stream(stream, portal.open_pipewire(session), started.node);
    const auto until_streaming = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stream.streaming && std::chrono::steady_clock::now() < until_streaming) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!stream.streaming) fail("the stream does not run");
    std::printf("streaming node %u, %dx%d\n", started.node, started.width, started.height);
    std::fflush(stdout);

    // The mover's circle: about the monitor's centre, the radius growing by 10 px a step up to
    // nine tenths of half the monitor's height, then shrinking to 20 and growing again; 0.15 rad a
    // step, clockwise on screen.
    const int centre_x = started.width / 2;
    const int centre_y = started.height / 2;
    const int max_radius = static_cast<int>(started.height / 2 * 0.9);
    int radius = 0;
    bool shrinking = false;
    double angle = 0;
    std::set<std::pair<int, int>> moved_to;
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        radius += shrinking ? -10 : 10;
        if (radius > max_radius) shrinking = true;
        if (radius < 20) shrinking = false;
        angle += 0.15;
        const int x = static_cast<int>(std::lround(centre_x + std::cos(angle) * radius));
        const int y = static_cast<int>(centre_y + std::lround(std::sin(angle) * radius));
        portal.move_to(session, started.node, x, y);
        moved_to.insert({x, y});
        next += std::chrono::milliseconds(50);
        std::this_thread::sleep_until(next);
    }
    long read_back = 0;
    {
        std::lock_guard guard(stream.lock);
        for (const auto& at : moved_to) read_back += stream.reported.count(at) > 0 ? 1 : 0;
    }
    std::printf("moved to %zu places, %ld of them read back; %ld buffers\n", moved_to.size(),
                read_back, stream.buffers.load());
    close_stream(stream);
    return 0;
}
