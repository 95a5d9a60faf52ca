#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {

// A control of a window's layout in twips (1/1440 inch), which the window draws at the screen's
// DPI below its menu bar.
struct TwipsRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// Controls of the main window.
inline constexpr TwipsRect kRunButton{4560, 7080, 1455, 615};
// The button that captures click position `slot` (0 for "Position 1").
constexpr TwipsRect position_button(int slot) {
    return {1920, 3720 + 360.0 * slot, 950, 255};
}

// Both readings found the window, at the same place and of the same size.
bool same_place(const WindowInfo& a, const WindowInfo& b);

// The real program in a program folder of its own on the test display (ProgramUnderTest), a
// connection that reads the desktop and plays the user, and a bell counter from the start. The
// user's pointer rests away from the centred window and the mover's circle.
class RunningProgramTest : public ::testing::Test {
protected:
    // Where the user's pointer rests before the program starts.
    static constexpr Point kRestingPlace{40, 40};

    void SetUp() override;

    WindowInfo main_window() { return user_->window_info(kMainWindowTitle); }
    void write_surf_ini(const std::vector<std::string>& lines);

    // Starts the program and waits until its main window is shown normal and has settled.
    void start_and_wait_for_window();
    // Whether the window called `title` comes up in the normal state and then stays put: windows
    // centre themselves once first shown, and openbox animates a restore.
    ::testing::AssertionResult window_settles(const std::string& title);

    // The middle of a control of the main window, on the root window.
    Point control_centre(const TwipsRect& control);
    Point run_button() { return control_centre(kRunButton); }
    // The top of the main window's client area on the root window: the menu bar lies above it.
    int client_top();

    // Moves the pointer there as the user would and clicks the left button.
    void click_at(Point p);
    void click_control(const TwipsRect& control) { click_at(control_centre(control)); }
    void click_run() { click_control(kRunButton); }

    std::unique_ptr<XDisplay> user_;
    std::unique_ptr<BellCounter> bells_;
    std::unique_ptr<ProgramUnderTest> program_;
};

}  // namespace pelmorand::e2e
