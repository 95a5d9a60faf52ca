#pragma once

#include <QElapsedTimer>
#include <QObject>

#include "desktop/wayland/idle_estimate.h"

namespace pelmorand {

// The session's idle time from GNOME's idle monitor (org.gnome.Mutter.IdleMonitor, any
// unsandboxed client, no dialog). Each read asks again, without waiting: the answer counts from
// when it came, so the time read in between keeps growing by the clock.
class MutterIdleMonitor final : public QObject, public IdleTimeSource {
public:
    MutterIdleMonitor();
    double idle_seconds() override;

private:
    double now() const { return static_cast<double>(clock_.elapsed()) / 1000.0; }
    void ask();

    QElapsedTimer clock_;
    IdleEstimate estimate_;
    bool asked_ = false;  // one question at a time
};

}  // namespace pelmorand
