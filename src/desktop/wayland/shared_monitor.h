#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace pelmorand {

// A point in a monitor's logical pixels, relative to its top-left corner; fractions allowed.
struct LogicalPoint {
    double x = 0;
    double y = 0;
    bool operator==(const LogicalPoint&) const = default;
};

// The monitor a portal session shares, and how the program's physical pixels map onto it. The
// portal gives the monitor's place and size in logical pixels (the desktop's layout); the stream
// delivers pictures, and the pointer's place on them, in the monitor's own pixels. On HiDPI the
// two differ by the monitor's scale. The program counts in physical pixels: the monitor's
// logical corner times its scale, plus the stream's pixels.
struct SharedMonitor {
    ScreenRect logical;          // as the portal reports the stream
    int32_t buffer_width = 0;    // the stream's picture, once negotiated; 0 while unknown
    int32_t buffer_height = 0;

    // Physical pixels per logical pixel: the picture's width over the logical width; 1 while
    // either is unknown.
    double scale() const;
    // The monitor in the program's physical pixels.
    ScreenRect physical() const;
    // A cursor position from the stream (the picture's pixels) in physical pixels.
    ScreenPoint from_stream(int32_t x, int32_t y) const;
    // A physical point as the portal's motion call takes it: the stream's logical pixels.
    LogicalPoint to_stream(ScreenPoint point) const;
};

// A point on a monitor in the toolkit's logical pixels (`local_x`, `local_y` from the corner of a
// monitor whose corner is `corner` on the desktop and whose scale is `scale`) in the program's
// physical pixels, as SharedMonitor maps them.
ScreenPoint physical_point(ScreenPoint corner, double local_x, double local_y, double scale);

}  // namespace pelmorand
