#pragma once

#include <systemd/sd-bus.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace pelmorand {

// Drives an sd-bus connection from the thread's Qt event loop, with no thread of its own: the
// connection's socket is watched for reading (and for writing while sd-bus has bytes waiting to
// leave), its next time-out by a single-shot timer, and each wake processes every message in.
// Callbacks run inside process(); they may send, but not destroy the connection.
class SdBusDriver final : public QObject {
public:
    // `lost` runs once when the connection fails (the bus went away); nothing is watched after.
    SdBusDriver(sd_bus* bus, std::function<void()> lost);

    // Handles what has come in and what is due, until nothing is left.
    void process();
    // Watches what the connection waits for now: after anything was sent outside process().
    void rearm();

private:
    void stop_watching();

    sd_bus* bus_;  // not owned
    std::function<void()> lost_;
    QSocketNotifier readable_;
    QSocketNotifier writable_;
    QTimer due_;
    uint64_t due_at_ = UINT64_MAX;  // the time-out the timer stands for (CLOCK_MONOTONIC, µs)
    bool processing_ = false;
    bool lost_already_ = false;
};

}  // namespace pelmorand
