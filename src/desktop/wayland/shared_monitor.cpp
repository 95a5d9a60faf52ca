#include "desktop/wayland/shared_monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmorand {
namespace {

// The portal's numbers are the desktop's, not checked anywhere: every sum and product is formed
// in a wider type and brought back into the range of a pixel coordinate, never overflowed.
constexpr double kLowest = std::numeric_limits<int32_t>::min();
constexpr double kHighest = std::numeric_limits<int32_t>::max();

int32_t rounded(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(std::round(value), kLowest, kHighest));
}

int32_t clamped_sum(int32_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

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
    return {clamped_sum(corner.x, x), clamped_sum(corner.y, y)};
}

LogicalPoint SharedMonitor::to_stream(ScreenPoint point) const {
    const ScreenRect corner = physical();
    const double s = scale();
    return {(static_cast<double>(point.x) - corner.x) / s,
            (static_cast<double>(point.y) - corner.y) / s};
}

ScreenPoint physical_point(ScreenPoint corner, double local_x, double local_y, double scale) {
    // A Wayland pointer stands between pixels (1/256 of one); the pixel it points at is the one
    // its position falls in, as X11 reports it, never the next one.
    return {rounded(rounded(corner.x * scale) + std::floor(local_x * scale)),
            rounded(rounded(corner.y * scale) + std::floor(local_y * scale))};
}

}  // namespace pelmorand
