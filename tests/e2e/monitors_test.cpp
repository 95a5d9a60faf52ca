// The mouse mover of the real program on desktops of several monitors (RandR 1.5 monitors on a
// scratch Xvfb of the layout's size): the pointer circles the primary monitor's centre, stays on
// that monitor, and the run goes on until the user moves the mouse.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/support/mover_support.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/scratch_x_server.h"
#include "tests/e2e/support/settings_given.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

struct LayoutCase {
    const char* name;
    std::string screen;  // Xvfb's screen, which spans every monitor
    std::vector<MonitorLayout> monitors;
    Point primary_corner;
    Point primary_size;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class MonitorLayoutTest : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override {
        if (ProgramUnderTest::built_program().empty()) {
            GTEST_SKIP() << "this build has no program (PELMORAND_GUI off?)";
        }
    }
};

TEST_P(MonitorLayoutTest, ThePointerCirclesThePrimaryMonitorsCentreAndTheRunGoesOn) {
    const LayoutCase& c = GetParam();
    ScratchXServer server({}, c.screen);
    server.define_monitors(c.monitors);
    XDisplay user(server.display());
    BellCounter bells(server.display());
    const Point resting{c.primary_corner.x + 20, c.primary_corner.y + 20};
    user.move_pointer(resting.x, resting.y);

    ProgramUnderTest program;
    // The mover is on by default; the autorun comes after a second.
    program.write_file("surf.ini", surf_ini_bytes({.autorun_seconds = "1"}));
    ProgramUnderTest::Launch launch;
    launch.display = server.display();
    program.start(launch);
    ASSERT_TRUE(wait_until([&] { return user.pointer() != resting; }, 30s))
        << "no run moved the pointer";

    // Well past the run's first second, after which any difference the mover reads back (a
    // point the server would not let the pointer reach) stops the run.
    unsigned long max_idle_ms = 0;
    const std::vector<PointerSample> samples = sample_moving_pointer(user, 80, 5s, &max_idle_ms);
    ASSERT_GE(samples.size(), 80U) << "the pointer hardly moved";
    const Spiral spiral = Spiral::for_monitor(c.primary_corner, c.primary_size);
    for (const PointerSample& sample : samples) {
        const Point p = sample.at;
        EXPECT_TRUE(spiral.on_circle(p))
            << p << " lies " << spiral.distance(p) << " px from the primary monitor's centre ("
            << spiral.centre_x << "," << spiral.centre_y << "), not on a radius 10.."
            << spiral.outer_radius;
        EXPECT_TRUE(p.x >= c.primary_corner.x && p.x < c.primary_corner.x + c.primary_size.x &&
                    p.y >= c.primary_corner.y && p.y < c.primary_corner.y + c.primary_size.y)
            << p << " is off the primary monitor";
    }
    // The run goes on: the pointer still moves, and the only beep is the autorun's.
    const Point last = user.pointer();
    EXPECT_TRUE(wait_until([&] { return user.pointer() != last; }, 2s))
        << "the run stopped by itself";
    EXPECT_TRUE(wait_until([&] { return bells.count() >= 1; }, 2s)) << "the autorun is silent";
    EXPECT_EQ(bells.count(), 1) << "a beep beyond the autorun's: the run stopped";
    EXPECT_TRUE(program.running());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MonitorLayoutTest,
    ::testing::Values(
        LayoutCase{"side_by_side_primary_on_the_right",
                   "2880x1200x24",
                   {{"left", 0, 0, 1280, 1024, false}, {"right", 1280, 0, 1600, 1200, true}},
                   {1280, 0},
                   {1600, 1200}},
        LayoutCase{"stacked_primary_below",
                   "1920x2104x24",
                   {{"top", 0, 0, 1920, 1080, false}, {"bottom", 0, 1080, 1280, 1024, true}},
                   {0, 1080},
                   {1280, 1024}},
        // The primary monitor is the smaller one: the circle must fit its height, not the
        // screen's, or it would leave the monitor.
        LayoutCase{"smaller_primary_beside_a_larger_one",
                   "2944x1200x24",
                   {{"small", 0, 0, 1024, 768, true}, {"large", 1024, 0, 1920, 1200, false}},
                   {0, 0},
                   {1024, 768}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmorand::e2e
