#include "tests/wayland/support/gnome_robot.h"

#include <pipewire/pipewire.h>
#include <spa/debug/types.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace pelmorand::wayland_e2e {

namespace {

constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kScreenCast = "org.gnome.Mutter.ScreenCast";
constexpr int kMaxCursorSide = 512;  // Mutter offers up to 384 × 384; accept more

// The room the cursor metadata takes with a bitmap of w × h pixels of 4 bytes.
constexpr int cursor_meta_size(int w, int h) {
    return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + w * h * 4;
}

QDBusConnection bus() {
    return QDBusConnection::sessionBus();
}

// Calls `method` and throws with Mutter's reason when it fails.
QDBusMessage call_or_throw(QDBusInterface& iface, const char* method,
                           const QList<QVariant>& arguments = {}) {
    const QDBusMessage reply = iface.callWithArgumentList(QDBus::Block, method, arguments);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        throw std::runtime_error(std::string(method) + " failed: " +
                                 reply.errorMessage().toStdString());
    }
    return reply;
}

}  // namespace

bool in_gnome_session() {
    const char* marker = std::getenv("PELMORAND_GNOME_SESSION");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return marker != nullptr && wayland != nullptr && *wayland != '\0';
}

std::string gnome_session_script() {
    return PELMORAND_GNOME_SESSION_SCRIPT;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds poll) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
}

std::optional<std::uint64_t> session_idle_ms() {
    QDBusInterface monitor("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                           "org.gnome.Mutter.IdleMonitor", bus());
    const QDBusReply<qulonglong> reply = monitor.call("GetIdletime");
    if (!reply.isValid()) {
        return std::nullopt;
    }
    return reply.value();
}

std::array<int, 3> Frame::rgb(int x, int y) const {
    const std::uint8_t* p = bytes.data() + static_cast<size_t>(y) * stride + x * 4;
    return bgr ? std::array<int, 3>{p[2], p[1], p[0]} : std::array<int, 3>{p[0], p[1], p[2]};
}

long Frame::count_unlike(std::array<int, 3> colour, int tolerance) const {
    return static_cast<long>(width) * height - count_like(colour, tolerance);
}

namespace {

bool within(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance) {
    return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance &&
           std::abs(a[2] - b[2]) <= tolerance;
}

// How many pixels of `area` (clipped to the picture) match, and their bounds.
template <typename Matches>
std::pair<long, std::optional<Rect>> matching_pixels(const Frame& frame, Rect area, Matches matches) {
    int left = frame.width, top = frame.height, right = -1, bottom = -1;
    long count = 0;
    for (int y = std::max(0, area.y); y < std::min(frame.height, area.y + area.height); ++y) {
        for (int x = std::max(0, area.x); x < std::min(frame.width, area.x + area.width); ++x) {
            if (matches(x, y)) {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (count == 0) {
        return {0, std::nullopt};
    }
    return {count, Rect{left, top, right - left + 1, bottom - top + 1}};
}

}  // namespace

long Frame::count_like(std::array<int, 3> colour, int tolerance) const {
    return matching_pixels(*this, Rect{0, 0, width, height},
                           [&](int x, int y) { return within(rgb(x, y), colour, tolerance); })
        .first;
}

std::optional<Rect> Frame::find(std::array<int, 3> colour, int tolerance, long at_least,
                                Rect area) const {
    if (area.width == 0) {
        area = Rect{0, 0, width, height};
    }
    const auto [count, bounds] = matching_pixels(
        *this, area, [&](int x, int y) { return within(rgb(x, y), colour, tolerance); });
    return count >= at_least ? bounds : std::nullopt;
}

long Frame::count_changed(const Frame& before, int tolerance) const {
    if (before.width != width || before.height != height) {
        return static_cast<long>(width) * height;
    }
    return matching_pixels(*this, Rect{0, 0, width, height},
                           [&](int x, int y) { return !within(rgb(x, y), before.rgb(x, y), tolerance); })
        .first;
}

std::optional<Rect> Frame::changed_area(const Frame& before, int tolerance, long at_least,
                                       Rect apart_from) const {
    if (before.width != width || before.height != height) {
        return std::nullopt;
    }
    const auto [count, bounds] = matching_pixels(*this, Rect{0, 0, width, height}, [&](int x, int y) {
        return !apart_from.contains(Point{x, y}) && !within(rgb(x, y), before.rgb(x, y), tolerance);
    });
    return count >= at_least ? bounds : std::nullopt;
}

bool Frame::save_ppm(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto c = rgb(x, y);
            const char px[3] = {static_cast<char>(c[0]), static_cast<char>(c[1]),
                                static_cast<char>(c[2])};
            out.write(px, 3);
        }
    }
    return static_cast<bool>(out);
}

// The PipeWire side: a consumer of the screencast stream on a thread loop of its own, keeping
// the newest picture and the newest cursor position.
struct StreamReader {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook stream_listener{};
    spa_video_info_raw format{};

    mutable std::mutex mutex;
    std::optional<Point> cursor;
    Frame frame;
    std::uint64_t buffers = 0;
    std::string error;

    static void on_param_changed(void* data, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<StreamReader*>(data);
        if (param == nullptr || id != SPA_PARAM_Format) {
            return;
        }
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0) {
            return;
        }
        self->format = info;
        uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod* params[2];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
            SPA_POD_CHOICE_RANGE_Int(cursor_meta_size(64, 64), cursor_meta_size(1, 1),
                                     cursor_meta_size(kMaxCursorSide, kMaxCursorSide))));
        pw_stream_update_params(self->stream, params, 2);
    }

    static void on_process(void* data) {
        auto* self = static_cast<StreamReader*>(data);
        pw_buffer* newest = nullptr;
        // Only the newest buffer matters; older ones go straight back.
        while (pw_buffer* b = pw_stream_dequeue_buffer(self->stream)) {
            if (newest != nullptr) {
                self->take(newest);
                pw_stream_queue_buffer(self->stream, newest);
            }
            newest = b;
        }
        if (newest != nullptr) {
            self->take(newest);
            pw_stream_queue_buffer(self->stream, newest);
        }
    }

    void take(pw_buffer* b) {
        spa_buffer* buf = b->buffer;
        std::lock_guard lock(mutex);
        ++buffers;
        auto* mc = static_cast<spa_meta_cursor*>(
            spa_buffer_find_meta_data(buf, SPA_META_Cursor, sizeof(spa_meta_cursor)));
        if (mc != nullptr && spa_meta_cursor_is_valid(mc)) {
            cursor = Point{mc->position.x, mc->position.y};
        }
        if (buf->n_datas < 1 || buf->datas[0].data == nullptr || buf->datas[0].chunk == nullptr) {
            return;
        }
        const spa_chunk* chunk = buf->datas[0].chunk;
        if (chunk->size == 0 || (chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0) {
            return;  // a pointer-only update
        }
        const int width = static_cast<int>(format.size.width);
        const int height = static_cast<int>(format.size.height);
        const int stride = chunk->stride != 0 ? chunk->stride : width * 4;
        if (static_cast<size_t>(stride) * height > chunk->size + chunk->offset ||
            static_cast<size_t>(stride) * height > buf->datas[0].maxsize) {
            return;
        }
        const auto* start = static_cast<const std::uint8_t*>(buf->datas[0].data) + chunk->offset;
        frame.width = width;
        frame.height = height;
        frame.stride = stride;
        frame.bgr = format.format == SPA_VIDEO_FORMAT_BGRx || format.format == SPA_VIDEO_FORMAT_BGRA;
        frame.bytes.assign(start, start + static_cast<size_t>(stride) * height);
        ++frame.serial;
    }

    void start(uint32_t node) {
        loop = pw_thread_loop_new("pelmorand-robot", nullptr);
        context = pw_context_new(pw_thread_loop_get_loop(loop), nullptr, 0);
        if (pw_thread_loop_start(loop) < 0) {
            throw std::runtime_error("cannot start the PipeWire loop");
        }
        pw_thread_loop_lock(loop);
        core = pw_context_connect(context, nullptr, 0);
        if (core == nullptr) {
            pw_thread_loop_unlock(loop);
            throw std::runtime_error("cannot connect to PipeWire");
        }
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.param_changed = &StreamReader::on_param_changed;
            e.process = &StreamReader::on_process;
            return e;
        }();
        stream = pw_stream_new(core, "pelmorand-robot",
                               pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                                 "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        pw_stream_add_listener(stream, &stream_listener, &events, this);
        uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_rectangle default_size{1280, 1024};
        const spa_rectangle min_size{1, 1};
        const spa_rectangle max_size{8192, 8192};
        const spa_fraction default_rate{30, 1};
        const spa_fraction min_rate{0, 1};
        const spa_fraction max_rate{240, 1};
        const spa_pod* params[1];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
            SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
            SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                                   SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx,
                                   SPA_VIDEO_FORMAT_RGBA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&default_size, &min_size, &max_size),
            SPA_FORMAT_VIDEO_framerate,
            SPA_POD_CHOICE_RANGE_Fraction(&default_rate, &min_rate, &max_rate)));
        const int result = pw_stream_connect(
            stream, PW_DIRECTION_INPUT, node,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
            params, 1);
        pw_thread_loop_unlock(loop);
        if (result < 0) {
            throw std::runtime_error(std::string("cannot connect to the screencast stream: ") +
                                     spa_strerror(result));
        }
    }

    void stop() {
        if (loop == nullptr) {
            return;
        }
        pw_thread_loop_lock(loop);
        if (stream != nullptr) {
            pw_stream_destroy(stream);
            stream = nullptr;
        }
        if (core != nullptr) {
            pw_core_disconnect(core);
            core = nullptr;
        }
        pw_thread_loop_unlock(loop);
        pw_thread_loop_stop(loop);
        if (context != nullptr) {
            pw_context_destroy(context);
            context = nullptr;
        }
        pw_thread_loop_destroy(loop);
        loop = nullptr;
    }
};

// Receives the screencast stream's PipeWire node id.
class NodeWaiter : public QObject {
    Q_OBJECT
public:
    std::optional<uint32_t> node;
public slots:
    void added(uint node_id) { node = node_id; }
};

struct GnomeRobot::Impl {
    std::unique_ptr<QDBusInterface> remote;  // the remote-desktop session
    std::unique_ptr<QDBusInterface> cast;    // the screencast session
    QString stream_path;
    NodeWaiter waiter;
    StreamReader reader;
    bool started = false;
};

GnomeRobot::GnomeRobot(bool watch) : impl_(std::make_unique<Impl>()) {
    static const bool pipewire_ready = [] {
        pw_init(nullptr, nullptr);
        return true;
    }();
    (void)pipewire_ready;
    if (!bus().isConnected()) {
        throw std::runtime_error("no D-Bus session bus");
    }
    QDBusInterface remote_desktop(kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop,
                                  bus());
    const QString remote_path =
        call_or_throw(remote_desktop, "CreateSession").arguments().value(0).value<QDBusObjectPath>().path();
    impl_->remote = std::make_unique<QDBusInterface>(
        kRemoteDesktop, remote_path, QString(kRemoteDesktop) + ".Session", bus());
    const QString session_id = impl_->remote->property("SessionId").toString();
    if (session_id.isEmpty()) {
        throw std::runtime_error("the remote-desktop session has no id");
    }

    QDBusInterface screen_cast(kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast, bus());
    QVariantMap cast_properties{{"remote-desktop-session-id", session_id}};
    const QString cast_path = call_or_throw(screen_cast, "CreateSession", {cast_properties})
                                  .arguments().value(0).value<QDBusObjectPath>().path();
    impl_->cast = std::make_unique<QDBusInterface>(kScreenCast, cast_path,
                                                   QString(kScreenCast) + ".Session", bus());
    // "" records the primary monitor; cursor-mode 2: the pointer as metadata, not in the picture.
    QVariantMap record{{"cursor-mode", QVariant::fromValue(uint(2))}};
    impl_->stream_path = call_or_throw(*impl_->cast, "RecordMonitor", {QString(""), record})
                             .arguments().value(0).value<QDBusObjectPath>().path();
    bus().connect(kScreenCast, impl_->stream_path, QString(kScreenCast) + ".Stream",
                  "PipeWireStreamAdded", &impl_->waiter, SLOT(added(uint)));
    call_or_throw(*impl_->remote, "Start");
    impl_->started = true;
    if (!wait_until([&] { return impl_->waiter.node.has_value(); }, std::chrono::seconds(15))) {
        throw std::runtime_error("the screencast stream did not appear on PipeWire");
    }
    if (!watch) {
        return;
    }
    impl_->reader.start(*impl_->waiter.node);
    if (!wait_until([&] { return !frame().empty(); }, std::chrono::seconds(15))) {
        throw std::runtime_error("the screencast stream delivered no picture");
    }
}

GnomeRobot::~GnomeRobot() {
    impl_->reader.stop();
    if (impl_->started) {
        impl_->remote->call(QDBus::Block, "Stop");
    }
}

Point GnomeRobot::monitor_size() const {
    const Frame f = frame();
    return Point{f.width, f.height};
}

void GnomeRobot::move_to(Point p) {
    call_or_throw(*impl_->remote, "NotifyPointerMotionAbsolute",
                  {QDBusObjectPath(impl_->stream_path).path(), double(p.x), double(p.y)});
}

void GnomeRobot::move_by(double dx, double dy) {
    call_or_throw(*impl_->remote, "NotifyPointerMotionRelative", {dx, dy});
}

void GnomeRobot::button(bool pressed) {
    constexpr int kLeftButton = 0x110;  // BTN_LEFT
    call_or_throw(*impl_->remote, "NotifyPointerButton", {kLeftButton, pressed});
}

void GnomeRobot::click_at(Point p) {
    move_to(p);
    button(true);
    button(false);
}

void GnomeRobot::click_like_a_person(Point p) {
    move_to(p);
    wait_until([&] { return pointer() == p; }, std::chrono::seconds(5));
    // A hand's pace, not a wait for something: the rest before the press and the press's length.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    button(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    button(false);
}

void GnomeRobot::key(std::uint32_t keysym, bool pressed) {
    call_or_throw(*impl_->remote, "NotifyKeyboardKeysym", {uint(keysym), pressed});
}

void GnomeRobot::tap_key(std::uint32_t keysym) {
    key(keysym, true);
    key(keysym, false);
}

void GnomeRobot::wake_keyboard() {
    tap_key(kKeyShiftL);
}

std::optional<Point> GnomeRobot::pointer() const {
    std::lock_guard lock(impl_->reader.mutex);
    return impl_->reader.cursor;
}

Frame GnomeRobot::frame() const {
    std::lock_guard lock(impl_->reader.mutex);
    return impl_->reader.frame;
}

Frame GnomeRobot::fresh_frame() const {
    const GnomeRobot recorder(/*watch=*/true);
    return recorder.frame();
}

std::optional<Frame> GnomeRobot::settled_frame(std::chrono::milliseconds within,
                                               int tolerance) const {
    // The looks are 300 ms apart from the first one on: the first check of a wait comes at once,
    // and the same picture taken twice at once proves nothing.
    constexpr auto kApart = std::chrono::milliseconds(300);
    Frame previous = frame();
    auto taken = std::chrono::steady_clock::now();
    std::optional<Frame> settled;
    wait_until(
        [&] {
            if (std::chrono::steady_clock::now() - taken < kApart) {
                return false;
            }
            Frame now = frame();
            if (now.count_changed(previous, tolerance) == 0) {
                settled = std::move(now);
                return true;
            }
            previous = std::move(now);
            taken = std::chrono::steady_clock::now();
            return false;
        },
        within, std::chrono::milliseconds(50));
    return settled;
}

std::uint64_t GnomeRobot::buffers_seen() const {
    std::lock_guard lock(impl_->reader.mutex);
    return impl_->reader.buffers;
}

}  // namespace pelmorand::wayland_e2e

#include "gnome_robot.moc"
