#pragma once

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <cstdint>
#include <memory>

#include "desktop/wayland/idle_estimate.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;

namespace pelmorand {

// The session's idle time from the ext-idle-notify-v1 protocol (KDE Plasma, newer wlroots), on
// a Wayland connection of its own. The protocol only says when the user has been idle for a
// set time and when they came back: with a short threshold, the time of the last input is known
// to within that threshold, and exactly once the threshold has passed.
class IdleNotify final : public IdleTimeSource {
public:
    // nullptr when the compositor does not offer the protocol.
    static std::unique_ptr<IdleNotify> connect();
    ~IdleNotify() override;
    IdleNotify(const IdleNotify&) = delete;
    IdleNotify& operator=(const IdleNotify&) = delete;

    // Seconds since the user's last input; 0 while less than the threshold has passed.
    double idle_seconds() override;
    // Whether the compositor counts only input (version 2's notification), not idle inhibitors.
    bool input_only() const { return input_only_; }

    // The protocol's version that has the input-only notification.
    static constexpr uint32_t kInputOnlySince = 2;

private:
    IdleNotify() = default;
    void dispatch();

    static constexpr double kThresholdSeconds = 1.0;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
    bool input_only_ = false;
    std::unique_ptr<QSocketNotifier> readable_;
    QElapsedTimer clock_;
    IdleEstimate estimate_;

    friend struct IdleNotifyListeners;
};

}  // namespace pelmorand
