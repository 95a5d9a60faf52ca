#include "desktop/wayland/latest_cursor.h"

namespace pelmorand {

void LatestCursor::put(ScreenPoint at) {
    const std::lock_guard lock(mutex_);
    latest_ = at;
}

std::optional<ScreenPoint> LatestCursor::take() {
    const std::lock_guard lock(mutex_);
    std::optional<ScreenPoint> latest = latest_;
    latest_.reset();
    return latest;
}

}  // namespace pelmorand
