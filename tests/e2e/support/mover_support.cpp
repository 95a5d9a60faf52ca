#include "tests/e2e/support/mover_support.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace pelmorand::e2e {

using namespace std::chrono_literals;

Spiral Spiral::for_screen(Point screen) {
    return for_monitor({0, 0}, screen);
}

Spiral Spiral::for_monitor(Point corner, Point size) {
    Spiral s;
    // The program rounds to the nearest integer, ties to even, as nearbyint does.
    s.centre_x = std::nearbyint(corner.x + size.x / 2.0);
    s.centre_y = std::nearbyint(corner.y + size.y / 2.0);
    s.max_radius = static_cast<int>(std::nearbyint(std::nearbyint(size.y / 2.0) * 0.9));
    s.outer_radius = (s.max_radius / 10 + 1) * 10;
    return s;
}

double Spiral::distance(Point p) const {
    return std::hypot(p.x - centre_x, p.y - centre_y);
}

bool Spiral::on_circle(Point p) const {
    const double r = distance(p);
    const double nearest = 10 * std::round(r / 10);
    return std::abs(r - nearest) <= 1.0 && nearest >= 10 && nearest <= outer_radius;
}

double Spiral::angle(Point p) const {
    return std::atan2(p.y - centre_y, p.x - centre_x);
}

std::vector<PointerSample> sample_moving_pointer(XDisplay& display, size_t count,
                                                 std::chrono::milliseconds at_least,
                                                 unsigned long* max_idle_ms) {
    std::vector<PointerSample> samples;
    *max_idle_ms = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto give_up = start + at_least + 30s;
    while (std::chrono::steady_clock::now() < give_up &&
           (samples.size() < count || std::chrono::steady_clock::now() < start + at_least)) {
        const Point p = display.pointer();
        *max_idle_ms = std::max(*max_idle_ms, display.idle_ms());
        if (samples.empty() || samples.back().at != p) {
            samples.push_back({p, std::chrono::steady_clock::now()});
        }
        std::this_thread::sleep_for(5ms);
    }
    return samples;
}

}  // namespace pelmorand::e2e
