#include "tests/wayland/support/window_pictures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/support/wait.h"

namespace pelmorand::wayland_e2e {

using namespace std::chrono_literals;

std::optional<StillWindows> windows_standing_still(const GnomeRobot& robot, const Frame& desktop,
                                                   std::chrono::milliseconds still,
                                                   std::chrono::milliseconds within) {
    std::optional<Rect> bounds;
    auto unchanged_since = std::chrono::steady_clock::now();
    const bool stood_still = e2e::wait_until(
        [&] {
            const std::optional<Rect> now =
                robot.frame().changed_area(desktop, kWindowTolerance, 1);
            if (now != bounds) {
                bounds = now;
                unchanged_since = std::chrono::steady_clock::now();
                return false;
            }
            return bounds && std::chrono::steady_clock::now() - unchanged_since >= still;
        },
        within, 100ms);
    if (!stood_still) {
        return std::nullopt;
    }
    // A new stream's picture: the robot's own may hold a half-grown one.
    Frame picture = GnomeRobot().frame();
    const std::optional<Rect> shown = picture.changed_area(desktop, kWindowTolerance, 1);
    if (!shown) {
        return std::nullopt;
    }
    return StillWindows{std::move(picture), *shown};
}

std::optional<Rect> WindowBeside::bounds_on(const Frame& picture) const {
    constexpr long kWindowsWorth = 20000;
    return picture.changed_area(others_.picture, kWindowTolerance, kWindowsWorth, others_.bounds);
}

bool WindowBeside::shows(bool shows, std::chrono::milliseconds within) const {
    return e2e::wait_until([&] { return bounds().has_value() == shows; }, within) ||
           bounds_on(GnomeRobot().frame()).has_value() == shows;
}

std::string WindowBeside::keep_others_picture(const std::string& name) const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = ::testing::TempDir() + "pelmorand-" + std::to_string(::getpid()) +
                             "-" + (test != nullptr ? test->name() : "test") + "-" + name + ".ppm";
    return others_.picture.save_ppm(path) ? path : "(not saved)";
}

std::string describe(const Rect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) +
           "," + std::to_string(r.y);
}

}  // namespace pelmorand::wayland_e2e
