// The X11 input backend on a real X server: the pointer it moves and reads, the clicks it
// injects, the Enter key as the capture polls it, and the idle time its motion resets.
#include "desktop/x11/x11_input.h"

#include <QLoggingCategory>
#include <QString>

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/x11/x11_log.h"
#include "tests/e2e/support/scratch_x_server.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand {
inline void PrintTo(const ScreenRect& r, std::ostream* os) {
    *os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}
}  // namespace pelmorand

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

constexpr EnterKeyState kNothing{false, false};
constexpr EnterKeyState kDownAndPressed{true, true};
constexpr EnterKeyState kDownOnly{true, false};
constexpr EnterKeyState kPressedOnly{false, true};

class X11InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (test_display_name().empty()) {
            GTEST_FAIL() << kNoTestDisplay;
        }
        user_ = std::make_unique<XDisplay>();
        input_ = std::make_unique<X11Input>(test_display_name().c_str());
    }

    std::unique_ptr<XDisplay> user_;  // the test's own connection plays the user
    std::unique_ptr<X11Input> input_;
};

struct PointCase {
    const char* name;
    int32_t x, y;
    int expected_x, expected_y;  // where the server lets the pointer stand
};

void PrintTo(const PointCase& c, std::ostream* os) {
    *os << c.name;
}

class SetCursorPosTest : public X11InputTest, public ::testing::WithParamInterface<PointCase> {};

TEST_P(SetCursorPosTest, MovesTheRealPointerAndReadsItBack) {
    const PointCase& c = GetParam();
    user_->move_pointer(5, 5);
    input_->move_to({c.x, c.y});
    // The move is sent at once and not waited for: the user's own connection sees it soon.
    const Point expected{c.expected_x, c.expected_y};
    EXPECT_TRUE(wait_until([&] { return user_->pointer() == expected; }, 2s))
        << "the pointer stands at " << user_->pointer().x << ", " << user_->pointer().y;
    const ScreenPoint read = input_->position();
    EXPECT_EQ(read.x, c.expected_x);
    EXPECT_EQ(read.y, c.expected_y);
}

INSTANTIATE_TEST_SUITE_P(
    Points, SetCursorPosTest,
    ::testing::Values(PointCase{"inside", 100, 200, 100, 200},
                      PointCase{"screen_centre", 512, 384, 512, 384},
                      PointCase{"top_left_corner", 0, 0, 0, 0},
                      PointCase{"bottom_right_corner", 1023, 767, 1023, 767},
                      // a circle point off the screen: the pointer stops at the edge, so the
                      // mover's next read differs from what it set
                      PointCase{"beyond_the_right_edge", 1500, 300, 1023, 300},
                      PointCase{"above_the_top", 400, -20, 400, 0},
                      // beyond the protocol's 16 bits: the edge, not a wrapped-around place
                      PointCase{"beyond_16_bits", 65536 + 100, 300, 1023, 300},
                      PointCase{"far_negative", -70000, -65536 + 50, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11InputTest, ReadsThePointerWhereTheUserMovedIt) {
    input_->move_to({10, 10});
    ASSERT_TRUE(wait_until([&] { return user_->pointer() == Point{10, 10}; }, 2s));
    user_->move_pointer(321, 123);
    const ScreenPoint read = input_->position();
    EXPECT_EQ(read.x, 321);
    EXPECT_EQ(read.y, 123);
}

TEST_F(X11InputTest, PrimaryMonitorOfASingleScreenIsTheWholeXScreenInPixels) {
    const ScreenRect monitor = input_->primary_monitor();
    EXPECT_EQ(monitor.x, 0);
    EXPECT_EQ(monitor.y, 0);
    EXPECT_EQ(monitor.width, user_->screen_size().x);
    EXPECT_EQ(monitor.height, user_->screen_size().y);
}

struct MonitorCase {
    const char* name;
    std::string screen;
    std::vector<std::string> server_arguments;
    std::vector<MonitorLayout> monitors;
    ScreenRect primary;
};

void PrintTo(const MonitorCase& c, std::ostream* os) {
    *os << c.name;
}

class PrimaryMonitorTest : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(PrimaryMonitorTest, IsTheRectangleOfTheMonitorMarkedPrimaryElseTheFirstElseTheScreen) {
    const MonitorCase& c = GetParam();
    ScratchXServer server(c.server_arguments, c.screen);
    server.define_monitors(c.monitors);
    X11Input input(server.display().c_str());
    EXPECT_EQ(input.primary_monitor(), c.primary);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PrimaryMonitorTest,
    ::testing::Values(
        MonitorCase{"side_by_side_primary_on_the_right",
                    "2880x1200x24",
                    {},
                    {{"left", 0, 0, 1280, 1024, false}, {"right", 1280, 0, 1600, 1200, true}},
                    {1280, 0, 1600, 1200}},
        MonitorCase{"stacked_primary_below",
                    "1920x2104x24",
                    {},
                    {{"top", 0, 0, 1920, 1080, false}, {"bottom", 0, 1080, 1280, 1024, true}},
                    {0, 1080, 1280, 1024}},
        MonitorCase{"smaller_primary_beside_a_larger_one",
                    "2944x1200x24",
                    {},
                    {{"large", 1024, 0, 1920, 1200, false}, {"small", 0, 0, 1024, 768, true}},
                    {0, 0, 1024, 768}},
        MonitorCase{"none_marked_primary_gives_the_first",
                    "2000x1000x24",
                    {},
                    {{"first", 1000, 0, 1000, 1000, false}, {"second", 0, 0, 1000, 1000, false}},
                    {1000, 0, 1000, 1000}},
        MonitorCase{"one_monitor_is_the_whole_screen", "800x600x24", {}, {}, {0, 0, 800, 600}},
        MonitorCase{"without_randr_the_whole_screen",
                    "800x600x24",
                    {"-extension", "RANDR"},
                    {},
                    {0, 0, 800, 600}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11InputTest, LeftClickReachesTheWindowUnderThePointerOnceWithoutMotion) {
    TargetWindow target(300, 250, 80, 50);
    const Point centre = target.centre();
    input_->move_to({centre.x, centre.y});
    input_->left_click();
    // The backend's click is sent, not waited for; once it has arrived, a right click from the
    // user's side marks the end: nothing more of the backend's click may come after it.
    ASSERT_TRUE(wait_until([&] { return target.events().size() >= 2; }, 5s));
    user_->click(3);
    ASSERT_TRUE(wait_until([&] { return target.events().size() >= 4; }, 5s));
    const std::vector<TargetWindow::ButtonEvent> expected{
        {true, 1, centre}, {false, 1, centre}, {true, 3, centre}, {false, 3, centre}};
    EXPECT_EQ(target.events(), expected);
    EXPECT_EQ(user_->pointer(), centre);
}

TEST_F(X11InputTest, EnterHeldDownCountsAsOnePressThenAsHeld) {
    input_->read();  // forget anything earlier
    EXPECT_EQ(input_->read(), kNothing);
    user_->press_key(XK_Return);
    EXPECT_EQ(input_->read(), kDownAndPressed);
    EXPECT_EQ(input_->read(), kDownOnly);
    user_->release_key(XK_Return);
    EXPECT_EQ(input_->read(), kNothing);
}

TEST_F(X11InputTest, EnterPressedAndReleasedBetweenTwoQueriesIsPressedButNotDown) {
    input_->read();
    user_->press_key(XK_Return);
    user_->release_key(XK_Return);
    EXPECT_EQ(input_->read(), kPressedOnly);
    EXPECT_EQ(input_->read(), kNothing);
}

TEST_F(X11InputTest, KeypadEnterCountsAsEnter) {
    input_->read();
    user_->press_key(XK_KP_Enter);
    EXPECT_EQ(input_->read(), kDownAndPressed);
    user_->release_key(XK_KP_Enter);
}

TEST_F(X11InputTest, OtherKeysAreNotEnter) {
    input_->read();
    user_->press_key(XK_a);
    user_->press_key(XK_space);
    EXPECT_EQ(input_->read(), kNothing);
    user_->release_key(XK_space);
    user_->release_key(XK_a);
}

TEST_F(X11InputTest, APressSeenWhileOtherCallsReadTheQueueIsStillReported) {
    input_->read();
    user_->press_key(XK_Return);
    user_->release_key(XK_Return);
    input_->position();  // reads the queued events before the next key query
    input_->move_to({40, 40});
    EXPECT_EQ(input_->read(), kPressedOnly);
}

TEST_F(X11InputTest, HoldingEnterPastTheAutoRepeatDelayIsStillOnePress) {
    input_->read();
    user_->press_key(XK_Return);
    EXPECT_EQ(input_->read(), kDownAndPressed);
    // The server's auto-repeat starts after 660 ms and repeats every 40 ms; give it time.
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(input_->read(), kDownOnly);
    user_->release_key(XK_Return);
}

TEST_F(X11InputTest, ItsMotionResetsTheIdleTimeAsRealInput) {
    input_->move_to({200, 200});
    ASSERT_TRUE(wait_until([&] { return user_->idle_ms() >= 600; }, 5s));
    input_->move_to({201, 200});
    EXPECT_TRUE(wait_until([&] { return user_->idle_ms() < 500U; }, 2s));
}

// Programs that watch raw input (screen savers, presence detectors) see the backend's motion,
// as they would not see a warp.
TEST_F(X11InputTest, ItsMotionReachesRawInputWatchersWhereAWarpDoesNot) {
    RawMotionCounter raw;
    input_->move_to({150, 150});
    ASSERT_TRUE(wait_until([&] { return raw.count() >= 1; }, 5s)) << "no raw motion from XTest";
    EXPECT_EQ(raw.count(), 1);

    user_->warp_pointer(180, 170);
    EXPECT_EQ(user_->pointer(), (Point{180, 170}));
    input_->move_to({190, 170});  // marks the end: the warp's events came before it
    ASSERT_TRUE(wait_until([&] { return raw.count() >= 2; }, 5s));
    EXPECT_EQ(raw.count(), 2) << "the warp was seen as raw motion";
}

// ---- the start-up check ----

TEST(X11SessionCheckTest, TheTestDisplayOffersEverything) {
    if (test_display_name().empty()) {
        GTEST_FAIL() << kNoTestDisplay;
    }
    X11SessionCheck check = check_x11_session(test_display_name().c_str());
    EXPECT_TRUE(check.display_opened);
    EXPECT_EQ(check.problem, "");
    // The checked connection is the one the program then moves and reads the pointer on.
    ASSERT_TRUE(check.connection);
    X11Input input(std::move(check.connection));
    XDisplay user;
    input.move_to({210, 120});
    // The move is sent without waiting; another connection sees it once the server has read it.
    EXPECT_TRUE(wait_until([&] { return user.pointer() == Point{210, 120}; }, 2s))
        << "the pointer is at " << user.pointer().x << "," << user.pointer().y;
    user.move_pointer(321, 123);
    EXPECT_EQ(input.position().x, 321);
    EXPECT_EQ(input.position().y, 123);
}

TEST(X11SessionCheckTest, ADisplayThatDoesNotAnswerIsNamed) {
    const X11SessionCheck check = check_x11_session(":4711");
    EXPECT_FALSE(check.display_opened);
    EXPECT_NE(check.problem.find("\":4711\""), std::string::npos) << check.problem;
}

TEST(X11SessionCheckTest, WaylandWithoutX11IsToldApartFromNoDisplayAtAll) {
    unsetenv("DISPLAY");
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    const X11SessionCheck wayland = check_x11_session();
    EXPECT_FALSE(wayland.display_opened);
    EXPECT_NE(wayland.problem.find("Wayland"), std::string::npos) << wayland.problem;

    unsetenv("WAYLAND_DISPLAY");
    const X11SessionCheck none = check_x11_session();
    EXPECT_FALSE(none.display_opened);
    EXPECT_NE(none.problem.find("DISPLAY"), std::string::npos) << none.problem;
    EXPECT_EQ(none.problem.find("Wayland"), std::string::npos) << none.problem;
}

TEST(X11SessionCheckTest, AServerWithoutXTestIsRefusedWithAReason) {
    ScratchXServer server({"-extension", "XTEST"});
    const X11SessionCheck check = check_x11_session(server.display().c_str());
    EXPECT_TRUE(check.display_opened);
    EXPECT_NE(check.problem.find("XTEST"), std::string::npos) << check.problem;
    EXPECT_THROW(X11Input input(server.display().c_str()), std::runtime_error);
}

TEST(X11InputDeathTest, ADisplayThatGoesAwayEndsTheProgramAtOnceWithALine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto read_after_the_server_died = [] {
        ScratchXServer server({});
        X11Input input(server.display().c_str());
        server.kill_now();
        for (int i = 0; i < 100; ++i) {
            input.position();
        }
        std::exit(0);  // not reached when the broken connection ends the process
    };
    EXPECT_EXIT(read_after_the_server_died(), ::testing::ExitedWithCode(1),
                "pelmorand: the connection to the X display was lost");
}

std::vector<std::string> logged_lines;

void record_log_line(QtMsgType, const QMessageLogContext& context, const QString& message) {
    logged_lines.push_back(std::string(context.category) + ": " + message.toStdString());
}

// A move or a read that fails at every tick is one line, not twenty a second; once it works
// again, the next failure is worth a line again.
TEST(X11FailureLogTest, ARepeatedCallLogsTheFirstFailureOfEachRunOfFailures) {
    logged_lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(record_log_line);
    RepeatedCallLog log;
    for (const bool ok : {true, false, false, false, true, true, false, false}) {
        EXPECT_EQ(log.report(ok, "XTestFakeMotionEvent failed"), ok);
    }
    log_x11_failure("XGetEventData failed");
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged_lines, (std::vector<std::string>{
                                "pelmorand.x11: XTestFakeMotionEvent failed",
                                "pelmorand.x11: XTestFakeMotionEvent failed",
                                "pelmorand.x11: XGetEventData failed",
                            }));
}

}  // namespace
}  // namespace pelmorand::e2e
