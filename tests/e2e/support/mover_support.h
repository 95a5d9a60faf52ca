#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {

// Lines of surf.ini, counted from 0.
inline constexpr int kIniText1 = 0;      // path of the link list
inline constexpr int kIniText3 = 1;      // seconds between two link openings
inline constexpr int kIniSource = 2;     // 1 HTML list, 2 text list, 3 default list, 4 disabled
inline constexpr int kIniClicks = 3;     // x, y, set flag of position k at 3 + 3k .. 5 + 3k
inline constexpr int kIniBreaks = 21;    // break k at 21 + k; the cycle break (minutes) at 27
inline constexpr int kIniCheck1 = 28;    // mouse mover enabled
inline constexpr int kIniCheck2 = 29;    // mouse clicks enabled
inline constexpr int kIniCheck3 = 30;    // autorun disabled
inline constexpr int kIniText2 = 31;     // autorun seconds
inline constexpr int kIniHideInfo = 32;  // no info window at a capture

// How the tests' messages show what they saw.
inline std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "(" << p.x << "," << p.y << ")";
}
inline std::ostream& operator<<(std::ostream& out, const TargetWindow::ButtonEvent& e) {
    return out << (e.press ? "press " : "release ") << e.button << " at " << e.root;
}

// A number as surf.ini holds it: " 5 " or "-5 ".
std::string ini_number(long value);

// The mover's circle as the program derives it from the X screen: the centre is half the screen,
// and the radius runs through the multiples of 10 from 10 up to the smallest one above
// 0.9 × the centre's y.
struct Spiral {
    double centre_x = 0;
    double centre_y = 0;
    int max_radius = 0;
    int outer_radius = 0;

    static Spiral for_screen(Point screen);
    double distance(Point p) const;
    // Within a pixel (the program rounds each coordinate) of one of the radii the mover uses.
    bool on_circle(Point p) const;
    // Angle about the centre on the screen, y downwards: it grows clockwise.
    double angle(Point p) const;
};

// A pointer position with when it was read.
struct PointerSample {
    Point at;
    std::chrono::steady_clock::time_point when;
};

// Columns of a strip of the screen that hold dark pixels (text), grouped into runs that lie at
// least `min_gap` columns apart. Each run is {first column, last column}, on the root window.
std::vector<std::pair<int, int>> dark_column_runs(XDisplay& display, int x, int y, int width,
                                                  int height, int min_gap);
// The pixels of a rectangle of the screen, row by row, for comparing two moments.
std::vector<unsigned long> screen_pixels(XDisplay& display, int x, int y, int width, int height);

// The real program in a program folder of its own on the test display, with the user's pointer
// resting away from the window and the mover's circle, and a bell counter from the start.
class RunningProgramTest : public ::testing::Test {
protected:
    // Where the user's pointer rests before the program starts.
    static constexpr Point kRestingPlace{40, 40};

    void SetUp() override;

    WindowInfo main_window() { return user_->window_info(kMainWindowTitle); }
    void write_surf_ini(const std::vector<std::string>& lines);
    // Starts the program and waits until its main window is shown normal and has stopped moving.
    void start_and_wait_for_window();
    // The middle of a control of the main window's layout, given in twips, on the root window.
    Point control_centre(double left, double top, double width, double height);
    // The top of the client area on the root window: the menu bar lies above it.
    int client_top();
    // Moves the pointer there as the user would and clicks the left button.
    void click_at(Point p);
    void click_run();
    // The pointer's positions while the mover moves it, each one a new place, at least `count`
    // of them and for at least `at_least`; `max_idle_ms` receives the longest idle time the
    // server reported meanwhile.
    std::vector<PointerSample> sample_moving_pointer(size_t count,
                                                     std::chrono::milliseconds at_least,
                                                     unsigned long* max_idle_ms);

    std::unique_ptr<XDisplay> user_;
    std::unique_ptr<BellCounter> bells_;
    std::unique_ptr<ProgramUnderTest> program_;
};

}  // namespace pelmorand::e2e
