#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {

// The mover's circle as the program derives it from the X screen (or its primary monitor): the
// centre is the middle of it, and the radius runs through the multiples of 10 from 10 up to the smallest one above
// 0.9 × the centre's y.
struct Spiral {
    double centre_x = 0;
    double centre_y = 0;
    int max_radius = 0;
    int outer_radius = 0;

    static Spiral for_screen(Point screen);
    // On the monitor whose top-left corner is `corner`: its centre, a radius from its height.
    static Spiral for_monitor(Point corner, Point size);
    double distance(Point p) const;
    // Within a pixel (the program rounds each coordinate) of one of the radii the mover uses.
    bool on_circle(Point p) const;
    // Angle about the centre on the screen, y downwards: it grows clockwise.
    double angle(Point p) const;
};

// A pointer position with when it was read.
struct PointerSample {
    Point at;
    std::chrono::steady_clock::time_point when;
};

// The pointer's positions while the mover moves it, each one a new place, at least `count` of
// them and for at least `at_least`; `max_idle_ms` receives the longest idle time the server
// reported meanwhile.
std::vector<PointerSample> sample_moving_pointer(XDisplay& display, size_t count,
                                                 std::chrono::milliseconds at_least,
                                                 unsigned long* max_idle_ms);

}  // namespace pelmorand::e2e
