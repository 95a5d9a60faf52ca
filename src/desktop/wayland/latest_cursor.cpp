#include "desktop/wayland/latest_cursor.h"

namespace pelmorand {

bool LatestCursor::put(ScreenPoint at) {
    const std::lock_guard lock(mutex_);
    latest_ = at;
    if (hand_over_waiting_) {
        return false;
    }
    hand_over_waiting_ = true;
    return true;
}

std::optional<ScreenPoint> LatestCursor::take() {
    const std::lock_guard lock(mutex_);
    hand_over_waiting_ = false;
    std::optional<ScreenPoint> latest = latest_;
    latest_.reset();
    return latest;
}

}  // namespace pelmorand
