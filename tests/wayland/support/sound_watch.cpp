#include "tests/wayland/support/sound_watch.h"

#include <pipewire/pipewire.h>
#include <spa/utils/dict.h>

#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

namespace pelmorand::wayland_e2e {

struct SoundWatch::Impl {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook registry_listener{};

    mutable std::mutex mutex;
    // The ids of the playback streams present now. PipeWire gives a freed id to the next object,
    // so a beep's stream may well get the id of the previous beep's: an id leaves this set when
    // its object goes, or the second beep would not count.
    std::set<uint32_t> seen;
    std::vector<std::string> streams;

    static void on_global(void* data, uint32_t id, uint32_t, const char* type, uint32_t,
                          const spa_dict* props) {
        auto* self = static_cast<Impl*>(data);
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0 || props == nullptr) {
            return;
        }
        const char* media_class = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
        if (media_class == nullptr || std::strcmp(media_class, "Stream/Output/Audio") != 0) {
            return;
        }
        const char* application = spa_dict_lookup(props, PW_KEY_APP_NAME);
        const char* media = spa_dict_lookup(props, PW_KEY_MEDIA_NAME);
        std::lock_guard lock(self->mutex);
        if (self->seen.insert(id).second) {
            self->streams.push_back(std::string(application ? application : "?") + ": " +
                                    (media ? media : "?"));
        }
    }

    static void on_global_remove(void* data, uint32_t id) {
        auto* self = static_cast<Impl*>(data);
        std::lock_guard lock(self->mutex);
        self->seen.erase(id);
    }
};

SoundWatch::SoundWatch() : impl_(std::make_unique<Impl>()) {
    static const bool pipewire_ready = [] {
        pw_init(nullptr, nullptr);
        return true;
    }();
    (void)pipewire_ready;
    impl_->loop = pw_thread_loop_new("pelmorand-sound-watch", nullptr);
    impl_->context = pw_context_new(pw_thread_loop_get_loop(impl_->loop), nullptr, 0);
    if (pw_thread_loop_start(impl_->loop) < 0) {
        throw std::runtime_error("cannot start the PipeWire loop");
    }
    pw_thread_loop_lock(impl_->loop);
    impl_->core = pw_context_connect(impl_->context, nullptr, 0);
    if (impl_->core == nullptr) {
        pw_thread_loop_unlock(impl_->loop);
        throw std::runtime_error("cannot connect to PipeWire");
    }
    static const pw_registry_events events = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = &Impl::on_global;
        e.global_remove = &Impl::on_global_remove;
        return e;
    }();
    impl_->registry = pw_core_get_registry(impl_->core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(impl_->registry, &impl_->registry_listener, &events, impl_.get());
    pw_thread_loop_unlock(impl_->loop);
}

SoundWatch::~SoundWatch() {
    pw_thread_loop_lock(impl_->loop);
    spa_hook_remove(&impl_->registry_listener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(impl_->registry));
    pw_core_disconnect(impl_->core);
    pw_thread_loop_unlock(impl_->loop);
    pw_thread_loop_stop(impl_->loop);
    pw_context_destroy(impl_->context);
    pw_thread_loop_destroy(impl_->loop);
}

std::vector<std::string> SoundWatch::streams() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->streams;
}

}  // namespace pelmorand::wayland_e2e
