#include "desktop/wayland/shared_monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelmorand {
namespace {

struct MonitorCase {
    const char* name;
    SharedMonitor monitor;
    double scale;
    ScreenRect physical;
};

TEST(SharedMonitorTest, ScaleAndPhysicalRectangle) {
    const MonitorCase cases[] = {
        {"scale 1 at the origin", {{0, 0, 1280, 1024}, 1280, 1024}, 1.0, {0, 0, 1280, 1024}},
        {"HiDPI 2 right of another", {{1920, 0, 1440, 900}, 2880, 1800}, 2.0, {3840, 0, 2880, 1800}},
        {"fractional 1.5", {{0, 100, 1280, 720}, 1920, 1080}, 1.5, {0, 150, 1920, 1080}},
        {"picture not agreed yet", {{10, 20, 800, 600}, 0, 0}, 1.0, {10, 20, 800, 600}},
    };
    for (const MonitorCase& c : cases) {
        EXPECT_DOUBLE_EQ(c.monitor.scale(), c.scale) << c.name;
        EXPECT_EQ(c.monitor.physical(), c.physical) << c.name;
    }
}

TEST(SharedMonitorTest, StreamPixelsAndLogicalMotionMeetAtThePhysicalPoint) {
    const SharedMonitor hidpi{{1920, 0, 1440, 900}, 2880, 1800};
    // The stream's cursor at (100, 60) of its picture is 100, 60 physical pixels into the monitor.
    EXPECT_EQ(hidpi.from_stream(100, 60), (ScreenPoint{3940, 60}));
    // The motion call takes the monitor's logical pixels: half of that on a scale of 2.
    EXPECT_EQ(hidpi.to_stream({3940, 60}), (LogicalPoint{50, 30}));
    // An odd physical pixel is half a logical one: the call takes fractions.
    EXPECT_EQ(hidpi.to_stream({3841, 1}), (LogicalPoint{0.5, 0.5}));

    const SharedMonitor plain{{0, 0, 1280, 1024}, 1280, 1024};
    EXPECT_EQ(plain.from_stream(640, 512), (ScreenPoint{640, 512}));
    EXPECT_EQ(plain.to_stream({640, 512}), (LogicalPoint{640, 512}));
    // Every physical point the mover sets comes back from the stream as itself.
    const SharedMonitor fractional{{0, 100, 1280, 720}, 1920, 1080};
    for (const ScreenPoint p : {ScreenPoint{0, 150}, ScreenPoint{961, 691}, ScreenPoint{1919, 1229}}) {
        const LogicalPoint l = fractional.to_stream(p);
        const ScreenPoint back = fractional.from_stream(static_cast<int32_t>(std::lround(l.x * 1.5)),
                                                        static_cast<int32_t>(std::lround(l.y * 1.5)));
        EXPECT_EQ(back, p) << p.x << "," << p.y;
    }
}

TEST(SharedMonitorTest, AnOverlayPointInTheToolkitsPixelsIsPhysical) {
    EXPECT_EQ(physical_point({0, 0}, 918, 402, 1.0), (ScreenPoint{918, 402}));
    EXPECT_EQ(physical_point({1920, 0}, 50.5, 30, 2.0), (ScreenPoint{3941, 60}));
    // Between pixels: the pixel the pointer falls in, as X11 reports it.
    EXPECT_EQ(physical_point({0, 0}, 1100.6, 850.5, 1.0), (ScreenPoint{1100, 850}));
    EXPECT_EQ(physical_point({0, 0}, 99.99, 0.25, 1.5), (ScreenPoint{149, 0}));
}

// The portal's numbers are the desktop's, unchecked: a monitor at the edge of the coordinate
// range, or a stream reporting far outside its picture, gives the nearest representable point.
TEST(SharedMonitorTest, ExtremeNumbersAreClampedNotOverflowed) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const SharedMonitor far_right{{kMax, kMin, 1920, 1080}, 1920, 1080};
    EXPECT_EQ(far_right.from_stream(1920, -5), (ScreenPoint{kMax, kMin}));
    EXPECT_EQ(far_right.physical(), (ScreenRect{kMax, kMin, 1920, 1080}));
    const LogicalPoint back = far_right.to_stream({kMin, kMax});
    EXPECT_DOUBLE_EQ(back.x, double{kMin} - kMax);
    EXPECT_DOUBLE_EQ(back.y, double{kMax} - kMin);

    // A scale of 4000: the logical corner times the scale is beyond any pixel coordinate.
    const SharedMonitor huge_scale{{1000000, -1000000, 1, 1}, 4000, 4000};
    EXPECT_EQ(huge_scale.physical(), (ScreenRect{kMax, kMin, 4000, 4000}));
    EXPECT_EQ(physical_point({1000000, 0}, 1e12, -1e12, 4000), (ScreenPoint{kMax, kMin}));
}

}  // namespace
}  // namespace pelmorand
