// The mouse mover and the click cycle of the real program on a real X server, watched from
// outside: where the X pointer goes, how long the server counts the session idle, the button
// events a window of the test receives, the bell, and the main window's state.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <vector>

#include "tests/e2e/support/mover_support.h"
#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

// A run the autorun started: the mover is on by default. Started by the autorun, the run has
// the pointer to itself: the idle watch is off meanwhile. After a stop the next autorun comes
// five seconds later, well after the checks below.
class AMoverRun : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        given_settings({.autorun_seconds = "5"});
        start_and_wait_for_window();
        ASSERT_TRUE(main_window_minimises(20s)) << "no autorun";
        ASSERT_TRUE(wait_until([&] { return user_->pointer() != kRestingPlace; }, 10s))
            << "the mover did not move the pointer";
    }
};

TEST_F(AMoverRun, DrawsAClockwiseSpiralAndKeepsTheSessionBusy) {
    unsigned long max_idle_ms = 0;
    const std::vector<PointerSample> samples = sample_moving_pointer(*user_, 45, 3s, &max_idle_ms);
    ASSERT_GE(samples.size(), 45U) << "the pointer hardly moved";
    const Spiral spiral = Spiral::for_screen(user_->screen_size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const Point p = samples[i].at;
        EXPECT_TRUE(spiral.on_circle(p))
            << p << " lies " << spiral.distance(p) << " px from the centre, not on a radius 10.."
            << spiral.outer_radius << " in steps of 10";
        // Each step turns 0.15 rad; samples a few steps apart still lie well within half a
        // turn. Samples the test took far apart (a stalled test process) are not compared.
        if (i > 0 && samples[i].when - samples[i - 1].when < 400ms) {
            const double turn = std::remainder(spiral.angle(p) - spiral.angle(samples[i - 1].at),
                                               2 * std::acos(-1.0));
            EXPECT_GT(turn, 0.0) << "from " << samples[i - 1].at << " to " << p
                                 << ": not clockwise on the screen";
        }
    }
    std::cout << "longest idle time during the run: " << max_idle_ms << " ms\n";
    RecordProperty("max_idle_ms", static_cast<int>(max_idle_ms));
    EXPECT_LT(max_idle_ms, 200U) << "the session looked idle during the run";
}

TEST_F(AMoverRun, YieldsToAMoveOfAFewPixelsWithABeepAndLeavesThePointerThere) {
    expect_bells(1, "the autorun beeps");
    // The mover's steps for a while: the run's first second, in which movement does not count,
    // is over.
    expect_pointer_on_circle(kRestingPlace, 1500ms, 5);
    const int bells_before = bells_->count();
    const Point from = user_->pointer();
    const Point moved{from.x + 3, from.y + 2};
    user_->move_pointer(moved.x, moved.y);
    ASSERT_TRUE(wait_until([&] { return main_window().shown_normal(); }, 10s))
        << "a move of a few pixels did not stop the run";
    EXPECT_TRUE(wait_until([&] { return bells_->count() > bells_before; }, 5s))
        << "no beep at the stop";
    EXPECT_FALSE(wait_until([&] { return user_->pointer() != moved; }, 1500ms))
        << "the program moved the pointer after the stop, to " << user_->pointer();
    EXPECT_EQ(bells_->count(), bells_before + 1);
}

struct ClickCase {
    const char* name;
    bool mover;
    int cycle_break_minutes;
    bool started_by_autorun;  // else by a click on RUN
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.name;
}

class ClickCycleTest : public RunningProgramTest,
                       public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickCycleTest, ClicksBothPositionsInOrderAndTheRunGoesOn) {
    const ClickCase& c = GetParam();
    const Point screen = user_->screen_size();
    const Spiral spiral = Spiral::for_screen(screen);
    // In the bottom-left corner: beside the centred main window and outside the mover's circle,
    // so only the clicks can reach it.
    TargetWindow target(20, screen.y - 208, 160, 140);
    const Point first{60, screen.y - 168};
    const Point second{140, screen.y - 108};
    ASSERT_GT(spiral.distance(first), spiral.outer_radius + 5);
    ASSERT_GT(spiral.distance(second), spiral.outer_radius + 5);

    given_settings({.positions = {{0, first}, {1, second}},
                    .breaks = {{0, 1}, {1, 1}, {6, c.cycle_break_minutes}},
                    .mover_enabled = c.mover,
                    .clicks_enabled = true,
                    .autorun_seconds = c.started_by_autorun ? "1" : "20"});

    start_and_wait_for_window();
    if (!c.started_by_autorun) {
        click_run();
    }
    ASSERT_TRUE(main_window_minimises(20s)) << "no run started";
    const int start_bells = c.started_by_autorun ? 1 : 0;
    expect_bells(start_bells, c.started_by_autorun ? "the autorun beeps" : "RUN starts silently");

    ASSERT_TRUE(wait_until([&] { return target.events().size() >= 4; }, 20s))
        << "the target received " << target.events().size() << " button events";
    using Event = TargetWindow::ButtonEvent;
    const std::vector<Event> one_cycle{
        {true, 1, first}, {false, 1, first}, {true, 1, second}, {false, 1, second}};
    const std::vector<Event> received = target.events();
    EXPECT_EQ(std::vector<Event>(received.begin(), received.begin() + 4), one_cycle)
        << "not one press and one release at each position, in order";

    if (c.mover) {
        EXPECT_TRUE(wait_until([&] { return spiral.on_circle(user_->pointer()); }, 5s))
            << "the mover did not bring the pointer back onto its circle from " << user_->pointer();
    } else {
        EXPECT_EQ(user_->pointer(), second) << "the pointer left the last click's place";
    }

    // The program's own jumps to the positions are no movement of the user's: the run goes on.
    Point off_circle{};
    const bool stopped = wait_until(
        [&] {
            const Point p = user_->pointer();
            if (c.mover && !spiral.on_circle(p) && p != first && p != second) {
                off_circle = p;
            }
            return !main_window().minimised() || bells_->count() != start_bells;
        },
        3s, 50ms);
    EXPECT_FALSE(stopped) << "the run stopped by itself after the clicks";
    EXPECT_EQ(off_circle, Point{}) << "the pointer stood off the mover's circle at " << off_circle;

    if (c.cycle_break_minutes == 0) {
        // The next cycle follows at once: the same two clicks again.
        EXPECT_TRUE(wait_until([&] { return target.events().size() >= 8; }, 15s))
            << "no second cycle";
        const std::vector<Event> later = target.events();
        if (later.size() >= 8) {
            EXPECT_EQ(std::vector<Event>(later.begin() + 4, later.begin() + 8), one_cycle);
        }
    } else {
        EXPECT_EQ(target.events().size(), 4U) << "a click during the cycle break";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ClickCycleTest,
    ::testing::Values(ClickCase{"MoverOffStartedByRunCycleBreakOneMinute", false, 1, false},
                      ClickCase{"MoverOnStartedByAutorunNoCycleBreak", true, 0, true}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmorand::e2e
