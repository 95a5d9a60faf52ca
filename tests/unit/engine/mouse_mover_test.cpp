#include "engine/mouse_mover.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/run_state.h"
#include "tests/support/fake_desktop.h"

namespace pelmorand {
namespace {

class MouseMoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.center_x = 512;
        state.center_y = 384;
        state.max_radius = 346;
        state.watch_from = desktop.now + 1;  // the grace second after RUN
    }

    // Steps the mover n times with the cursor left where the mover put it.
    std::vector<int32_t> radii(int n) {
        std::vector<int32_t> out;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(move_mouse(state, desktop), MoverStep::Moved);
            out.push_back(state.radius);
            desktop.advance(0.05);
        }
        return out;
    }

    RunState state;
    testing::FakeDesktop desktop;
};

TEST_F(MouseMoverTest, FirstStepLandsAtRadiusTenAndAngle015) {
    desktop.cursor = {0, 0};
    ASSERT_EQ(move_mouse(state, desktop), MoverStep::Moved);
    EXPECT_EQ(desktop.moves(), (std::vector<ScreenPoint>{{522, 385}}));
    EXPECT_EQ(state.cursor_x, 522);
    EXPECT_EQ(state.cursor_y, 385);
}

TEST_F(MouseMoverTest, RadiusGrowsPastMaxRadiusThenShrinksToTenAndGrowsAgain) {
    // A 768-pixel-high screen: max_radius 346, so the radius turns at 350.
    const std::vector<int32_t> r = radii(80);
    std::vector<int32_t> expected;
    for (int v = 10; v <= 350; v += 10) expected.push_back(v);
    for (int v = 340; v >= 10; v -= 10) expected.push_back(v);
    for (int v = 20; expected.size() < 80; v += 10) expected.push_back(v);
    EXPECT_EQ(r, expected);
}

TEST_F(MouseMoverTest, MaxRadiusOnAMultipleOfTenIsExceededByOneStep) {
    state.max_radius = 360;
    const std::vector<int32_t> r = radii(38);
    EXPECT_EQ(r[35], 360);
    EXPECT_EQ(r[36], 370);
    EXPECT_EQ(r[37], 360);
}

TEST_F(MouseMoverTest, MaxRadiusBelowTwentyAlternatesBetweenTenAndTwenty) {
    state.max_radius = 15;
    EXPECT_EQ(radii(6), (std::vector<int32_t>{10, 20, 10, 20, 10, 20}));
}

TEST_F(MouseMoverTest, RunsClockwiseOnScreenAndContinuesFromWhereItStopped) {
    state.angle = 3.14159265 / 2 - 0.15;  // the next step is a quarter turn: below the centre
    state.radius = 90;
    ASSERT_EQ(move_mouse(state, desktop), MoverStep::Moved);
    EXPECT_EQ(desktop.cursor, (ScreenPoint{512, 484}));
}

TEST_F(MouseMoverTest, OnePixelUserMoveAfterTheGraceSecondIsNoticedWithoutMovingTheCursor) {
    radii(3);
    desktop.advance(1.0);
    desktop.clear_events();
    const RunState before = state;
    desktop.cursor.x += 1;
    EXPECT_EQ(move_mouse(state, desktop), MoverStep::UserMoved);
    EXPECT_TRUE(desktop.moves().empty());
    EXPECT_EQ(state.radius, before.radius);
    EXPECT_EQ(state.angle, before.angle);
}

TEST_F(MouseMoverTest, WithinTheGraceSecondTheMoverDoesNotCheck) {
    radii(2);
    desktop.cursor = {5, 5};
    EXPECT_EQ(move_mouse(state, desktop), MoverStep::Moved);
    EXPECT_EQ(desktop.moves().size(), 3U);
}

TEST_F(MouseMoverTest, YOffsetIsRoundedBeforeItIsAddedAndXOnlyOnceAfter) {
    // At radius 10, angle 0.15: x offset 9.8877 → 521.8877 rounds to 522 once;
    // y offset 1.494 → rounds to 1 first, then 384 + 1.
    state.center_x = 512;
    ASSERT_EQ(move_mouse(state, desktop), MoverStep::Moved);
    EXPECT_NEAR(state.offset_x, 9.8877, 1e-3);
    EXPECT_EQ(state.offset_y, 1);
}

}  // namespace
}  // namespace pelmorand
