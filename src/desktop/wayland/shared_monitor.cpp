#include "desktop/wayland/shared_monitor.h"

#include <cmath>

namespace pelmorand {
namespace {

int32_t rounded(double value) { return static_cast<int32_t>(std::lround(value)); }

}  // namespace

double SharedMonitor::scale() const {
    if (logical.width <= 0 || buffer_width <= 0) {
        return 1.0;
    }
    return static_cast<double>(buffer_width) / logical.width;
}

ScreenRect SharedMonitor::physical() const {
    const double s = scale();
    const int32_t width = buffer_width > 0 ? buffer_width : rounded(logical.width * s);
    const int32_t height = buffer_height > 0 ? buffer_height : rounded(logical.height * s);
    return {rounded(logical.x * s), rounded(logical.y * s), width, height};
}

ScreenPoint SharedMonitor::from_stream(int32_t x, int32_t y) const {
    const ScreenRect corner = physical();
    return {corner.x + x, corner.y + y};
}

LogicalPoint SharedMonitor::to_stream(ScreenPoint point) const {
    const ScreenRect corner = physical();
    const double s = scale();
    return {(point.x - corner.x) / s, (point.y - corner.y) / s};
}

ScreenPoint physical_point(ScreenPoint corner, double local_x, double local_y, double scale) {
    // A Wayland pointer stands between pixels (1/256 of one); the pixel it points at is the one
    // its position falls in, as X11 reports it, never the next one.
    return {rounded(corner.x * scale) + static_cast<int32_t>(std::floor(local_x * scale)),
            rounded(corner.y * scale) + static_cast<int32_t>(std::floor(local_y * scale))};
}

}  // namespace pelmorand
