#include "tests/e2e/support/program_fixture.h"

#include <chrono>

#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/wait.h"

namespace pelmorand::e2e {

using namespace std::chrono_literals;

bool same_place(const WindowInfo& a, const WindowInfo& b) {
    return a.exists && b.exists && a.x == b.x && a.y == b.y && a.width == b.width &&
           a.height == b.height;
}

void RunningProgramTest::SetUp() {
    if (test_display_name().empty()) {
        GTEST_FAIL() << kNoTestDisplay;
    }
    if (ProgramUnderTest::built_program().empty()) {
        GTEST_SKIP() << "this build has no program (PELMORAND_GUI off?)";
    }
    user_ = std::make_unique<XDisplay>();
    // A program of a test process that died is ended with it, but may take a moment to go.
    ASSERT_TRUE(wait_until([&] { return user_->find_window(kMainWindowTitle) == 0; }, 10s))
        << "a main window of an earlier test is still on the display";
    bells_ = std::make_unique<BellCounter>();
    program_ = std::make_unique<ProgramUnderTest>();
    user_->move_pointer(kRestingPlace.x, kRestingPlace.y);
}

void RunningProgramTest::write_surf_ini(const std::vector<std::string>& lines) {
    program_->write_file("surf.ini", surf_ini_text(lines));
}

void RunningProgramTest::start_and_wait_for_window() {
    program_->start();
    ASSERT_TRUE(window_settles(kMainWindowTitle));
}

::testing::AssertionResult RunningProgramTest::window_settles(const std::string& title) {
    if (!wait_until([&] { return user_->window_info(title).shown_normal(); }, 20s)) {
        return ::testing::AssertionFailure() << "the window \"" << title << "\" did not appear";
    }
    // Settled: three readings in a row, a quarter of a second apart, find it where the one before
    // found it. The first reading only sets the mark, so the window has kept still for 750 ms.
    WindowInfo last;
    int unchanged = 0;
    const bool still = wait_until(
        [&] {
            const WindowInfo now = user_->window_info(title);
            unchanged = same_place(now, last) ? unchanged + 1 : 0;
            last = now;
            return unchanged >= 3;
        },
        10s, 250ms);
    if (!still) {
        return ::testing::AssertionFailure() << "the window \"" << title << "\" keeps moving";
    }
    return ::testing::AssertionSuccess();
}

Point RunningProgramTest::control_centre(const TwipsRect& control) {
    return main_window_point(main_window(), control.left, control.top, control.width,
                             control.height);
}

int RunningProgramTest::client_top() {
    return layout_point(main_window(), kMainLayoutWidth, kMainLayoutHeight, 0, 0).y;
}

void RunningProgramTest::click_at(Point p) {
    user_->move_pointer(p.x, p.y);
    user_->click();
}

}  // namespace pelmorand::e2e
