#include "desktop/wayland/sd_bus_driver.h"

#include <poll.h>
#include <time.h>

#include <algorithm>

namespace pelmorand {
namespace {

uint64_t monotonic_now_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace

SdBusDriver::SdBusDriver(sd_bus* bus, std::function<void()> lost)
    : bus_(bus),
      lost_(std::move(lost)),
      readable_(sd_bus_get_fd(bus), QSocketNotifier::Read),
      writable_(sd_bus_get_fd(bus), QSocketNotifier::Write) {
    due_.setSingleShot(true);
    writable_.setEnabled(false);
    connect(&readable_, &QSocketNotifier::activated, this, &SdBusDriver::process);
    connect(&writable_, &QSocketNotifier::activated, this, &SdBusDriver::process);
    connect(&due_, &QTimer::timeout, this, [this] {
        due_at_ = UINT64_MAX;
        process();
    });
    rearm();
}

void SdBusDriver::process() {
    if (lost_already_ || processing_) {
        return;
    }
    processing_ = true;
    int result = 0;
    // One message a call; 0 once nothing is left to do.
    while ((result = sd_bus_process(bus_, nullptr)) > 0) {
    }
    processing_ = false;
    if (result < 0) {
        stop_watching();
        return;
    }
    rearm();
}

void SdBusDriver::rearm() {
    if (lost_already_) {
        return;
    }
    const int events = sd_bus_get_events(bus_);
    uint64_t due_at = UINT64_MAX;
    if (events < 0 || sd_bus_get_timeout(bus_, &due_at) < 0) {
        stop_watching();
        return;
    }
    // Only while bytes wait to leave: a socket is nearly always writable.
    writable_.setEnabled((events & POLLOUT) != 0);
    if (due_at == due_at_) {
        return;  // the timer already stands for it (nothing to set for each pointer step)
    }
    due_at_ = due_at;
    if (due_at == UINT64_MAX) {
        due_.stop();
        return;
    }
    const uint64_t now = monotonic_now_us();
    const uint64_t wait_ms = due_at > now ? (due_at - now + 999) / 1000 : 0;
    due_.start(static_cast<int>(std::min<uint64_t>(wait_ms, 24u * 3600u * 1000u)));
}

void SdBusDriver::stop_watching() {
    lost_already_ = true;
    readable_.setEnabled(false);
    writable_.setEnabled(false);
    due_.stop();
    if (lost_) {
        lost_();
    }
}

}  // namespace pelmorand
