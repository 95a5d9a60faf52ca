#include "engine/deadlines.h"

#include <gtest/gtest.h>

#include "tests/support/fake_desktop.h"

namespace pelmorand {
namespace {

TEST(DeadlinePassed, ComparesAtSinglePrecisionOnTheFirstDay) {
    testing::FakeDesktop desktop;
    desktop.now = 80000;
    EXPECT_FALSE(deadline_passed(desktop.clock(), 80000 - 0.003));  // rounds to the clock's own value
    EXPECT_TRUE(deadline_passed(desktop.clock(), 80000 - 1.0 / 128));
    EXPECT_FALSE(deadline_passed(desktop.clock(), 80000));
}

TEST(DeadlinePassed, KeepsWorkingAcrossMidnightAndWeeksOfUptime) {
    testing::FakeDesktop desktop;
    desktop.now = 86399.9;
    const double deadline = clock_now(desktop.clock()) + 0.5;  // falls after midnight
    EXPECT_FALSE(deadline_passed(desktop.clock(), deadline));
    desktop.now = 86400.45;
    EXPECT_TRUE(deadline_passed(desktop.clock(), deadline));

    desktop.now = 21 * 86400.0 + 5;  // three weeks later the 50 ms tick is still resolved
    const double next_tick = clock_now(desktop.clock()) + 0.05;
    EXPECT_FALSE(deadline_passed(desktop.clock(), next_tick));
    desktop.advance(0.04);
    EXPECT_FALSE(deadline_passed(desktop.clock(), next_tick));
    desktop.advance(0.02);
    EXPECT_TRUE(deadline_passed(desktop.clock(), next_tick));
}

}  // namespace
}  // namespace pelmorand
