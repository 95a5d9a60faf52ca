#include "tests/wayland/support/portal_dialog.h"

namespace pelmorand::wayland_e2e {

namespace {

using namespace std::chrono_literals;

// GNOME's accent blue: the Share button and a switch that is on.
constexpr std::array<int, 3> kAccent{53, 132, 228};
constexpr int kAccentTolerance = 16;

// The switch's middle relative to the Share button's middle: both sit at the dialog's right
// edge, the switch in the row below the monitor list (measured on the 43.1 dialog).
constexpr Point kSwitchFromShare{-22, 200};
// The Cancel button at the header bar's other end.
constexpr Point kCancelFromShare{-422, 0};

Point from(const Rect& share, Point offset) {
    return Point{share.centre().x + offset.x, share.centre().y + offset.y};
}

Rect around(Point p, int half_width, int half_height) {
    return Rect{p.x - half_width, p.y - half_height, 2 * half_width, 2 * half_height};
}

// A switch that is on shows a lighter shade of the accent, lighter still under the pointer.
bool switch_is_on(const Frame& frame, Point at) {
    return frame.find({73, 144, 231}, 24, 300, around(at, 30, 16)).has_value();
}

}  // namespace

std::optional<Rect> portal_share_button(const Frame& frame) {
    // The topmost accent-coloured block of a button's size: later blocks (the switch, once on)
    // lie further down.
    const std::optional<Rect> any = frame.find(kAccent, kAccentTolerance, 1200);
    if (!any) {
        return std::nullopt;
    }
    const std::optional<Rect> top =
        frame.find(kAccent, kAccentTolerance, 1200, Rect{0, any->y, frame.width, 60});
    if (!top || top->width < 50 || top->width > 200 || top->height < 20 || top->height > 60) {
        return std::nullopt;
    }
    return top;
}

::testing::AssertionResult accept_portal_dialog(GnomeRobot& robot,
                                                std::chrono::milliseconds appear) {
    std::optional<Rect> share;
    if (!wait_until([&] { return (share = portal_share_button(robot.frame())).has_value(); },
                    appear, 100ms)) {
        return ::testing::AssertionFailure() << "the portal dialog did not show";
    }
    const Point toggle = from(*share, kSwitchFromShare);
    if (!switch_is_on(robot.frame(), toggle)) {
        robot.click_like_a_person(toggle);
        if (!wait_until([&] { return switch_is_on(robot.frame(), toggle); }, 10s, 50ms)) {
            robot.frame().save_ppm("/tmp/pelmorand-portal-dialog.ppm");
            return ::testing::AssertionFailure()
                   << "\"Allow remote interaction\" did not switch on after a click at " << toggle
                   << " (picture in /tmp/pelmorand-portal-dialog.ppm)";
        }
    }
    robot.click_like_a_person(share->centre());
    if (!wait_until([&] { return !portal_share_button(robot.frame()).has_value(); }, 10s, 50ms)) {
        return ::testing::AssertionFailure() << "the dialog stayed after a click on Share";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult refuse_portal_dialog(GnomeRobot& robot,
                                                std::chrono::milliseconds appear) {
    std::optional<Rect> share;
    if (!wait_until([&] { return (share = portal_share_button(robot.frame())).has_value(); },
                    appear, 100ms)) {
        return ::testing::AssertionFailure() << "the portal dialog did not show";
    }
    // A click on Cancel: Escape closes the 43.1 dialog without an answer to the portal.
    robot.click_like_a_person(from(*share, kCancelFromShare));
    if (!wait_until([&] { return !portal_share_button(robot.frame()).has_value(); }, 10s, 50ms)) {
        return ::testing::AssertionFailure() << "the dialog stayed after a click on Cancel";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pelmorand::wayland_e2e
