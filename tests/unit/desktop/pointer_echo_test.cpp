#include "desktop/wayland/pointer_echo.h"

#include <gtest/gtest.h>

namespace pelmorand {
namespace {

// The program's moves come back as reports some time later, often after the next move; only a
// report that answers none of them, at a new place, is the user's.
class PointerEchoTest : public ::testing::Test {
protected:
    PointerEcho echo;
};

TEST_F(PointerEchoTest, ReportsTheLastMoveUntilTheUserMoves) {
    EXPECT_EQ(echo.position(), (ScreenPoint{0, 0}));
    echo.moved({100, 100}, 0.00);
    echo.moved({110, 104}, 0.05);
    EXPECT_EQ(echo.position(), (ScreenPoint{110, 104}));
    // Late echoes, the older one last, change nothing.
    echo.reported({110, 104}, 0.08);
    echo.reported({100, 100}, 0.09);
    EXPECT_EQ(echo.position(), (ScreenPoint{110, 104}));
}

TEST_F(PointerEchoTest, TheFirstReportOfAStreamIsWhereThePointerHappensToBe) {
    echo.moved({500, 400}, 0);
    echo.restart_reports();
    echo.reported({17, 23}, 0.01);  // the pointer before the stream's first move took effect
    EXPECT_EQ(echo.position(), (ScreenPoint{500, 400}));
    echo.reported({17, 23}, 0.02);  // the same place again: a picture update, not a movement
    EXPECT_EQ(echo.position(), (ScreenPoint{500, 400}));
}

TEST_F(PointerEchoTest, AReportThatAnswersNoMoveIsTheUsersMovement) {
    const struct {
        const char* name;
        ScreenPoint report;
        double at;
        bool users;
    } cases[] = {
        {"the echo itself", {200, 150}, 0.05, false},
        {"one pixel off, rounding between pixel sizes", {201, 149}, 0.05, false},
        {"two pixels off", {202, 150}, 0.05, true},
        {"elsewhere", {640, 512}, 0.05, true},
        {"the move's place, but too late to be its echo", {200, 150}, 1.5, true},
    };
    for (const auto& c : cases) {
        PointerEcho e;
        e.moved({10, 10}, 0);
        e.reported({10, 10}, 0.01);
        e.moved({200, 150}, 0.02);
        EXPECT_EQ(e.reported(c.report, c.at), c.users) << c.name;
        const ScreenPoint expected = c.users ? c.report : ScreenPoint{200, 150};
        EXPECT_EQ(e.position(), expected) << c.name;
    }
}

TEST_F(PointerEchoTest, OnlyTheRecentMovesAreRemembered) {
    echo.reported({999, 999}, 0);
    for (int i = 0; i <= static_cast<int>(PointerEcho::kRemembered); ++i) {
        echo.moved({i * 10, 0}, 0.001 * i);
    }
    echo.reported({0, 0}, 0.1);  // the first move's echo, pushed out of the queue: the user's
    EXPECT_EQ(echo.position(), (ScreenPoint{0, 0}));
}

TEST_F(PointerEchoTest, TheUsersMovementOutlivesAMoveMadeBeforeTheNextRead) {
    echo.reported({10, 10}, 0);
    echo.moved({20, 20}, 0.01);
    echo.reported({300, 300}, 0.03);  // the user
    echo.moved({40, 40}, 0.05);         // a click's move in the same tick, before the mover reads
    EXPECT_EQ(echo.position(), (ScreenPoint{300, 300}));
    // Once read, the program's next move is where the pointer is again.
    echo.moved({60, 60}, 0.10);
    EXPECT_EQ(echo.position(), (ScreenPoint{60, 60}));
}

TEST_F(PointerEchoTest, APointedPlaceIsThePositionUntilTheNextMoveAfterIt) {
    echo.moved({5, 5}, 0);
    echo.pointed({918, 402});
    EXPECT_EQ(echo.position(), (ScreenPoint{918, 402}));
    EXPECT_EQ(echo.position(), (ScreenPoint{918, 402}));
    echo.moved({6, 6}, 1);
    EXPECT_EQ(echo.position(), (ScreenPoint{6, 6}));
}

TEST_F(PointerEchoTest, AMoveWithoutAnyAnswerForTooLongIsOverdue) {
    echo.reported({10, 10}, 0);
    echo.moved({10, 10}, 0.1);  // onto the reported place: the desktop reports nothing for it
    EXPECT_FALSE(echo.answer_overdue(10, 5));
    echo.moved({50, 50}, 1.0);
    echo.moved({60, 60}, 1.05);
    EXPECT_FALSE(echo.answer_overdue(5.9, 5));
    EXPECT_TRUE(echo.answer_overdue(6.1, 5));  // counted from the first unanswered move
    echo.reported({60, 60}, 6.2);
    EXPECT_FALSE(echo.answer_overdue(20, 5));
    echo.moved({70, 70}, 21);
    echo.restart_reports();  // a new stream: nothing waits
    EXPECT_FALSE(echo.answer_overdue(30, 5));
}

}  // namespace
}  // namespace pelmorand
