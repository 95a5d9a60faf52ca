#include "desktop/wayland/cursor_stream.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <optional>

namespace pelmorand {
namespace {

Q_LOGGING_CATEGORY(stream_log, "pelmorand.stream", QtWarningMsg)

// Room for the cursor metadata with a bitmap of `side` × `side` RGBA pixels.
constexpr int cursor_meta_size(int side) {
    return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4;
}

// The most buffers a second the stream asks for. The mover moves every 50 ms; a user's movement
// shows only in a buffer sent before the program's next move, so this stays well above 20.
constexpr int kMostBuffersPerSecond = 30;

}  // namespace

struct CursorStream::Loop {
    CursorStream* owner = nullptr;
    pw_thread_loop* thread = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    bool streamed = false;

    // Every call below runs on PipeWire's thread; results go to the GUI thread queued.
    template <typename Function>
    void post(Function function) {
        QMetaObject::invokeMethod(&owner->receiver_, std::move(function), Qt::QueuedConnection);
    }

    static void state_changed(void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* loop = static_cast<Loop*>(data);
        if (state == PW_STREAM_STATE_STREAMING) {
            loop->streamed = true;
        }
        if (state == PW_STREAM_STATE_ERROR ||
            (state == PW_STREAM_STATE_UNCONNECTED && loop->streamed)) {
            CursorStream* owner = loop->owner;
            loop->post([owner] {
                if (owner->handlers_.stopped) {
                    owner->handlers_.stopped();
                }
            });
        }
    }

    static void param_changed(void* data, uint32_t id, const spa_pod* param) {
        auto* loop = static_cast<Loop*>(data);
        if (param == nullptr || id != SPA_PARAM_Format) {
            return;
        }
        uint32_t media_type = 0;
        uint32_t media_subtype = 0;
        if (spa_format_parse(param, &media_type, &media_subtype) < 0 ||
            media_type != SPA_MEDIA_TYPE_video || media_subtype != SPA_MEDIA_SUBTYPE_raw) {
            return;
        }
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0 || info.size.width == 0 ||
            info.size.height == 0) {
            return;
        }
        qCDebug(stream_log, "stream format: %ux%u, at most %u/%u pictures a second",
                info.size.width, info.size.height, info.max_framerate.num,
                info.max_framerate.denom);
        const auto width = static_cast<int32_t>(info.size.width);
        const auto height = static_cast<int32_t>(info.size.height);
        CursorStream* owner = loop->owner;
        loop->post([owner, width, height] {
            if (owner->handlers_.size) {
                owner->handlers_.size(width, height);
            }
        });
        // The pointer's position as metadata; the bitmap may be large (Mutter offers 384 × 384
        // and sends no metadata at all to a consumer that takes less), so every size is taken.
        // The pictures themselves are never read: as few buffers as the compositor allows, kept
        // in its own shared memory (not mapped here, see open()).
        std::array<uint8_t, 1024> buffer{};
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer.data(), buffer.size());
        std::array<const spa_pod*, 2> params{};
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
            SPA_POD_CHOICE_RANGE_Int(cursor_meta_size(384), cursor_meta_size(1),
                                     cursor_meta_size(1024))));
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(1, 1, 2), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
        if (params[0] == nullptr || params[1] == nullptr) {
            qCWarning(stream_log, "the stream's buffer parameters do not fit their buffer");
            return;
        }
        pw_stream_update_params(loop->stream, params.data(), params.size());
    }

    static void process(void* data) {
        auto* loop = static_cast<Loop*>(data);
        while (pw_buffer* buffer = pw_stream_dequeue_buffer(loop->stream)) {
            const auto* cursor = static_cast<const spa_meta_cursor*>(
                spa_buffer_find_meta_data(buffer->buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
            if (cursor != nullptr && spa_meta_cursor_is_valid(cursor)) {
                loop->owner->latest_cursor_.put({cursor->position.x, cursor->position.y});
            }
            pw_stream_queue_buffer(loop->stream, buffer);
        }
    }
};

namespace {

const pw_stream_events kStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = &CursorStream::Loop::state_changed;
    events.param_changed = &CursorStream::Loop::param_changed;
    events.process = &CursorStream::Loop::process;
    return events;
}();

}  // namespace

CursorStream::CursorStream(StreamReports reports) : handlers_(std::move(reports)) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
}

CursorStream::~CursorStream() { close(); }

void CursorStream::report_latest_cursor() {
    const std::optional<ScreenPoint> at = latest_cursor_.take();
    if (at && handlers_.cursor) {
        handlers_.cursor(at->x, at->y);
    }
}

bool CursorStream::open(int fd, uint32_t node, std::string& error) {
    close();
    loop_ = std::make_unique<Loop>();
    loop_->owner = this;
    loop_->thread = pw_thread_loop_new("pelmorand-pointer", nullptr);
    if (loop_->thread == nullptr) {
        ::close(fd);
        error = "no PipeWire thread";
        loop_.reset();
        return false;
    }
    loop_->context = pw_context_new(pw_thread_loop_get_loop(loop_->thread), nullptr, 0);
    if (loop_->context == nullptr || pw_thread_loop_start(loop_->thread) < 0) {
        ::close(fd);
        error = "no PipeWire context";
        close();
        return false;
    }
    pw_thread_loop_lock(loop_->thread);
    loop_->core = pw_context_connect_fd(loop_->context, fd, nullptr, 0);  // owns fd from here
    if (loop_->core == nullptr) {
        pw_thread_loop_unlock(loop_->thread);
        error = "cannot connect to the desktop's PipeWire";
        close();
        return false;
    }
    loop_->stream = pw_stream_new(
        loop_->core, "Pelmorand pointer",
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                          PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (loop_->stream == nullptr) {
        pw_thread_loop_unlock(loop_->thread);
        error = "cannot create the PipeWire stream";
        close();
        return false;
    }
    pw_stream_add_listener(loop_->stream, &loop_->listener, &kStreamEvents, loop_.get());

    std::array<uint8_t, 1024> buffer{};
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer.data(), buffer.size());
    // The position in the metadata is in the stream's pixels: the picture keeps the monitor's
    // size (the compositor offers no other), so positions keep their precision.
    spa_rectangle size_default{1280, 1024}, size_min{1, 1}, size_max{16384, 16384};
    spa_fraction rate_default{0, 1}, rate_min{0, 1}, rate_max{1000, 1};
    // Buffers, pictures or pointer-only, come at most this often: often enough that a user's
    // movement between two moves of the program shows in a buffer of its own, and no more.
    spa_fraction most_default{kMostBuffersPerSecond, 1}, most_min{1, 1},
        most_max{kMostBuffersPerSecond, 1};
    const auto* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size_default, &size_min, &size_max),
        SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&rate_default, &rate_min, &rate_max),
        SPA_FORMAT_VIDEO_maxFramerate,
        SPA_POD_CHOICE_RANGE_Fraction(&most_default, &most_min, &most_max)));
    if (format == nullptr) {
        pw_thread_loop_unlock(loop_->thread);
        error = "the stream's format does not fit its buffer";
        close();
        return false;
    }
    // No PW_STREAM_FLAG_MAP_BUFFERS: the metadata is mapped with the buffer's own memory, and
    // the picture (the monitor's size, several MB a buffer) is never read, so never mapped.
    // Buffers are taken on PipeWire's data thread as they come (process() only copies the
    // position), which spares a hand-over to the stream's own thread per buffer.
    const int connected = pw_stream_connect(
        loop_->stream, PW_DIRECTION_INPUT, node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_RT_PROCESS),
        &format, 1);
    pw_thread_loop_unlock(loop_->thread);
    if (connected < 0) {
        error = "cannot connect the PipeWire stream";
        close();
        return false;
    }
    return true;
}

void CursorStream::close() {
    if (!loop_) {
        return;
    }
    if (loop_->thread != nullptr) {
        pw_thread_loop_lock(loop_->thread);
        if (loop_->stream != nullptr) {
            spa_hook_remove(&loop_->listener);
            pw_stream_destroy(loop_->stream);
        }
        if (loop_->core != nullptr) {
            pw_core_disconnect(loop_->core);
        }
        pw_thread_loop_unlock(loop_->thread);
        pw_thread_loop_stop(loop_->thread);
    }
    if (loop_->context != nullptr) {
        pw_context_destroy(loop_->context);
    }
    if (loop_->thread != nullptr) {
        pw_thread_loop_destroy(loop_->thread);
    }
    loop_.reset();
}

}  // namespace pelmorand
