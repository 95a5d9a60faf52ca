#include "engine/click_sequencer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/deadlines.h"
#include "engine/run_state.h"
#include "tests/support/fake_desktop.h"

namespace pelmorand {
namespace {

constexpr double kTick = 0.05;

// Plays the run tick's click step: a transition at each tick whose deadline has passed.
class ClickCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.breaks.fill(10);
        state.click_step = -1;  // as RUN leaves it
    }

    void set_slot(int slot, int32_t x, int32_t y) {
        state.click_active[slot] = 1;
        state.click_x[slot] = x;
        state.click_y[slot] = y;
    }

    // Runs ticks for `seconds`; returns the clock times of the clicks.
    std::vector<double> run_for(double seconds) {
        std::vector<double> at;
        const double end = desktop.now + seconds;
        while (desktop.now < end) {
            desktop.advance(kTick);
            const size_t before = desktop.clicks().size();
            if (deadline_passed(desktop.clock(), state.next_click_at)) {
                click_transition(state, desktop);
            }
            if (desktop.clicks().size() > before) at.push_back(desktop.now);
        }
        return at;
    }

    RunState state;
    testing::FakeDesktop desktop;
};

TEST_F(ClickCycleTest, TwoSetSlotsFollowTheirBreaksAndTheCycleBreakInMinutes) {
    set_slot(0, 100, 200);
    set_slot(2, 300, 400);
    const double start = desktop.now;
    const std::vector<double> clicks = run_for(10 * 60 + 35);
    ASSERT_EQ(clicks.size(), 3U);
    // Slot 0 after its 10 s break, slot 2 10 s after the tick that skipped slot 1.
    EXPECT_NEAR(clicks[0] - start, 10.05, 0.051);
    EXPECT_NEAR(clicks[1] - clicks[0], 10.1, 0.051);
    // Steps 3, 4, 5 one tick apart, then 10 minutes, then 10 s before slot 0 again.
    EXPECT_NEAR(clicks[2] - clicks[1], 3 * kTick + 600 + 10 + 2 * kTick, 0.11);
    EXPECT_EQ(desktop.clicks(),
              (std::vector<ScreenPoint>{{100, 200}, {300, 400}, {100, 200}}));
}

TEST_F(ClickCycleTest, ASetSlotIsClickedWithTheCursorFieldsSetToItsPosition) {
    set_slot(0, 640, 480);
    state.click_step = 0;
    click_transition(state, desktop);
    EXPECT_EQ(desktop.moves(), (std::vector<ScreenPoint>{{640, 480}}));
    EXPECT_EQ(desktop.clicks(), (std::vector<ScreenPoint>{{640, 480}}));
    EXPECT_EQ(state.cursor_x, 640);
    EXPECT_EQ(state.cursor_y, 480);
    EXPECT_EQ(state.last_x, 640);
    EXPECT_EQ(state.last_y, 480);
    EXPECT_EQ(state.click_step, 1);
}

TEST_F(ClickCycleTest, WithNoSetSlotTheSevenStepsRunOneTickApartThenTheCycleBreak) {
    std::vector<int> steps;
    for (int i = 0; i < 8; ++i) {
        desktop.advance(kTick);
        if (deadline_passed(desktop.clock(), state.next_click_at)) click_transition(state, desktop);
        steps.push_back(state.click_step);
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5, -1, -1}));
    EXPECT_TRUE(desktop.clicks().empty());
    EXPECT_NEAR(state.next_click_at - desktop.now, 600 - kTick, 0.01);
}

TEST_F(ClickCycleTest, CycleBreakFitsEveryBreakValue) {
    const struct {
        const char* name;
        int16_t minutes;
        double seconds;
    } cases[] = {
        {"zero starts the next cycle at once", 0, 0},
        {"546 minutes", 546, 32760},
        {"547 minutes no longer overflows", 547, 32820},
        {"the largest break", 32767, 1966020},
        {"a negative break", -5, -300},
    };
    for (const auto& c : cases) {
        RunState s;
        s.click_step = 5;
        s.breaks[6] = c.minutes;
        click_transition(s, desktop);
        EXPECT_EQ(s.click_step, -1) << c.name;
        EXPECT_DOUBLE_EQ(s.next_click_at, clock_now(desktop.clock()) + c.seconds) << c.name;
    }
}

TEST_F(ClickCycleTest, AZeroOrNegativeBreakClicksAtTheNextTick) {
    set_slot(0, 1, 1);
    set_slot(1, 2, 2);
    state.breaks[0] = 0;
    state.breaks[1] = -3;
    const std::vector<double> clicks = run_for(3 * kTick);
    EXPECT_EQ(clicks.size(), 2U);
}

TEST_F(ClickCycleTest, OnlyTheValueOneCountsAsSet) {
    state.click_active[0] = 7;  // from a hand-edited settings file
    state.click_step = 0;
    click_transition(state, desktop);
    EXPECT_TRUE(desktop.clicks().empty());
}

TEST_F(ClickCycleTest, StepOutsideTheCycleChangesNothing) {
    state.click_step = 9;
    state.next_click_at = 1234;
    click_transition(state, desktop);
    EXPECT_EQ(state.click_step, 9);
    EXPECT_EQ(state.next_click_at, 1234);
}

}  // namespace
}  // namespace pelmorand

namespace pelmorand {
namespace {

TEST(DoClick, PositionBeyondTheSixteenBitRangeIsClickedWithoutFailing) {
    RunState state;
    testing::FakeDesktop desktop;
    state.click_step = 0;
    state.click_x[0] = 100000;
    state.click_y[0] = -100000;
    do_click(state, desktop);
    EXPECT_EQ(desktop.clicks().size(), 1U);
    EXPECT_EQ(state.cursor_x, 32767);
    EXPECT_EQ(state.cursor_y, -32768);
}

}  // namespace
}  // namespace pelmorand
