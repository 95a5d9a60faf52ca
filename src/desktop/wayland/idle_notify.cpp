#include "desktop/wayland/idle_notify.h"

#include <wayland-client.h>

#include <QLoggingCategory>
#include <algorithm>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"

namespace pelmorand {
namespace {

Q_LOGGING_CATEGORY(idle_log, "pelmorand.wayland", QtWarningMsg)

}  // namespace

struct IdleNotifyListeners {
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
        auto* self = static_cast<IdleNotify*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
            // Version 2 where offered: its input-only notification is the one the autorun means.
            self->notifier_ = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface,
                                 std::min<uint32_t>(version, IdleNotify::kInputOnlySince)));
        }
    }
    static void global_remove(void*, wl_registry*, uint32_t) {}

    static void idled(void* data, ext_idle_notification_v1*) {
        auto* self = static_cast<IdleNotify*>(data);
        self->estimate_.counted(IdleNotify::kThresholdSeconds,
                                static_cast<double>(self->clock_.elapsed()) / 1000.0);
    }
    static void resumed(void* data, ext_idle_notification_v1*) {
        static_cast<IdleNotify*>(data)->estimate_.active();
    }
};

namespace {

const wl_registry_listener kRegistryListener{&IdleNotifyListeners::global,
                                             &IdleNotifyListeners::global_remove};
const ext_idle_notification_v1_listener kNotificationListener{&IdleNotifyListeners::idled,
                                                              &IdleNotifyListeners::resumed};

}  // namespace

std::unique_ptr<IdleNotify> IdleNotify::connect() {
    std::unique_ptr<IdleNotify> idle(new IdleNotify);
    idle->display_ = wl_display_connect(nullptr);
    if (idle->display_ == nullptr) {
        return nullptr;
    }
    idle->registry_ = wl_display_get_registry(idle->display_);
    wl_registry_add_listener(idle->registry_, &kRegistryListener, idle.get());
    // One round trip at start to learn the globals.
    if (wl_display_roundtrip(idle->display_) < 0 || idle->seat_ == nullptr ||
        idle->notifier_ == nullptr) {
        return nullptr;
    }
    idle->clock_.start();
    // Version 1's notification honours idle inhibitors: while a video plays (or the program's
    // own keep-awake holds one) it would never report the user idle. Version 2's counts input only.
    const auto threshold_ms = static_cast<uint32_t>(kThresholdSeconds * 1000);
    idle->input_only_ = ext_idle_notifier_v1_get_version(idle->notifier_) >= kInputOnlySince;
    idle->notification_ = idle->input_only_ ? ext_idle_notifier_v1_get_input_idle_notification(
                                                  idle->notifier_, threshold_ms, idle->seat_)
                                            : ext_idle_notifier_v1_get_idle_notification(
                                                  idle->notifier_, threshold_ms, idle->seat_);
    qCInfo(idle_log) << "idle time from ext-idle-notify version"
                     << ext_idle_notifier_v1_get_version(idle->notifier_)
                     << (idle->input_only_ ? "(input only)" : "(idle inhibitors hold it)");
    ext_idle_notification_v1_add_listener(idle->notification_, &kNotificationListener, idle.get());
    wl_display_flush(idle->display_);
    idle->readable_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(idle->display_),
                                                        QSocketNotifier::Read);
    IdleNotify* raw = idle.get();
    QObject::connect(idle->readable_.get(), &QSocketNotifier::activated, idle->readable_.get(),
                     [raw] { raw->dispatch(); });
    return idle;
}

void IdleNotify::dispatch() {
    if (wl_display_dispatch(display_) < 0) {
        // The compositor went away; the program's own connection ends it soon after.
        qCWarning(idle_log) << "the idle-time connection to the compositor was lost";
        readable_->setEnabled(false);
        estimate_.active();
        return;
    }
    wl_display_flush(display_);
}

double IdleNotify::idle_seconds() {
    return estimate_.seconds(static_cast<double>(clock_.elapsed()) / 1000.0);
}

IdleNotify::~IdleNotify() {
    readable_.reset();
    if (notification_ != nullptr) {
        ext_idle_notification_v1_destroy(notification_);
    }
    if (notifier_ != nullptr) {
        ext_idle_notifier_v1_destroy(notifier_);
    }
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    if (display_ != nullptr) {
        wl_display_disconnect(display_);
    }
}

}  // namespace pelmorand
