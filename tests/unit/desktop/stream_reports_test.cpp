// The small pieces between the desktop's reports and the session: the latest pointer report
// handed from the stream's thread, and the idle time between the desktop's answers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "desktop/wayland/idle_estimate.h"
#include "desktop/wayland/latest_cursor.h"

namespace pelmorand {
namespace {

TEST(LatestCursorTest, ReportsFasterThanTheGuiThreadTakesThemLeaveTheLatestOnce) {
    LatestCursor latest;
    EXPECT_EQ(latest.take(), std::nullopt);
    for (int i = 1; i <= 100; ++i) {
        latest.put({i, i});
    }
    EXPECT_EQ(latest.take(), (ScreenPoint{100, 100}));
    EXPECT_EQ(latest.take(), std::nullopt);
    latest.put({7, 8});
    EXPECT_EQ(latest.take(), (ScreenPoint{7, 8}));
}

TEST(LatestCursorTest, AcrossThreadsAnOlderReportNeverFollowsANewerOne) {
    LatestCursor latest;
    std::thread stream([&] {
        for (int i = 0; i < 10000; ++i) {
            latest.put({i, 0});
        }
    });
    ScreenPoint last{-1, 0};
    while (last.x != 9999) {
        if (const auto at = latest.take()) {
            EXPECT_GT(at->x, last.x);
            last = *at;
        }
    }
    stream.join();
}

TEST(IdleEstimateTest, TheIdleTimeGrowsFromTheDesktopsLastCount) {
    IdleEstimate idle;
    EXPECT_EQ(idle.seconds(10), 0);  // nothing known yet: as if the user were active
    idle.counted(3, 10);
    EXPECT_DOUBLE_EQ(idle.seconds(12.5), 5.5);
    idle.counted(0, 20);  // the user just used the computer
    EXPECT_DOUBLE_EQ(idle.seconds(21), 1);
    idle.active();
    EXPECT_EQ(idle.seconds(30), 0);
    idle.counted(std::numeric_limits<double>::quiet_NaN(), 40);
    EXPECT_EQ(idle.seconds(50), 0);
    idle.counted(-5, 40);
    EXPECT_EQ(idle.seconds(50), 0);
}

}  // namespace
}  // namespace pelmorand
