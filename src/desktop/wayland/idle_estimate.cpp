#include "desktop/wayland/idle_estimate.h"

#include <algorithm>
#include <cmath>

namespace pelmorand {

void IdleEstimate::counted(double idle_seconds, double now) {
    if (!std::isfinite(idle_seconds) || idle_seconds < 0) {
        last_input_.reset();
        return;
    }
    last_input_ = now - idle_seconds;
}

double IdleEstimate::seconds(double now) const {
    return last_input_ ? std::max(0.0, now - *last_input_) : 0.0;
}

}  // namespace pelmorand
