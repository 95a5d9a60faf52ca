#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/settings_given.h"
#include "tests/e2e/support/x_display.h"
#include "ui/window_layout.h"

namespace pelmorand::e2e {

// Both readings found the window, at the same place and of the same size.
bool same_place(const WindowInfo& a, const WindowInfo& b);

// The target received a press of the left button at `spot` followed at once by its release.
bool clicked_at(TargetWindow& target, Point spot);

// Whether a list may hand the same link to the opener twice in a row.
enum class Repeats { Never, Allowed };

// The real program in a program folder of its own on the test display (ProgramUnderTest), a
// connection that reads the desktop and plays the user, and a bell counter from the start. The
// user's pointer rests away from the centred window and the mover's circle.
//
// The scenarios speak in three kinds of step: given_… prepares the program folder, the user's
// actions (clicks, keys, the menu) play the user, and expect_… or the AssertionResult checks tell
// what the desktop shows. Every check waits on its condition with a time-out.
class RunningProgramTest : public ::testing::Test {
protected:
    // Where the user's pointer rests before the program starts.
    static constexpr Point kRestingPlace{40, 40};

    void SetUp() override;

    // --- Given
    // Writes surf.ini with `settings` and returns its bytes.
    std::string given_settings(const Settings& settings = {});
    // Writes a text list of `lines` (CR LF, as Windows saves it) and returns its path.
    std::string given_link_list(const std::vector<std::string>& lines);
    // The links of the list shipped with the program.
    std::set<std::string> shipped_default_links();

    // --- The user
    // Starts the program and waits until its main window is shown normal and has settled.
    void start_and_wait_for_window();
    // Whether the window called `title` comes up in the normal state and then stays put: windows
    // centre themselves once first shown, and openbox animates a restore.
    ::testing::AssertionResult window_settles(const std::string& title);

    WindowInfo main_window() { return user_->window_info(kMainWindowTitle); }
    // The middle of a control of the main window, on the root window.
    Point control_centre(layout::Role role, int index = -1);
    // The top of the main window's client area on the root window: the menu bar lies above it.
    int client_top();

    // Moves the pointer there as the user would and clicks the left button.
    void click_at(Point p);
    void click_control(layout::Role role, int index = -1) { click_at(control_centre(role, index)); }
    void click_run() { click_control(layout::Role::RunButton); }
    // Clicks a check box of a window whose layout is `layout_width` × `layout_height` twips and
    // waits until the square at the box's left edge, where its mark stands, shows the change.
    // The pointer rests on the box before and after the click, so the box's look under the
    // pointer does not count as one.
    ::testing::AssertionResult click_check_box(const WindowInfo& window, double layout_width,
                                               double layout_height, const layout::TwipsRect& box);
    // Opens the "Program" menu with a click on its title and clicks the entry of `command`.
    ::testing::AssertionResult choose_from_program_menu(layout::Command command);

    // Presses Enter and holds it, as a person's finger does, until the main window is back (the
    // program has taken the key), at most 10 s; then lets go.
    ::testing::AssertionResult press_enter_like_a_person();
    // Presses Enter and lets go at once.
    void tap_enter();

    // A click on the position button of `slot` starts a capture: the main window goes away.
    ::testing::AssertionResult start_capture(int slot);
    // The user points at `spot` and presses Enter: the main window comes back where it was.
    ::testing::AssertionResult capture_at(Point spot, const WindowInfo& window_before);

    // Moves the pointer as a user would, again and again, until the run stops and the main
    // window is back. Returns where the pointer was put last; nothing when the run went on.
    std::optional<Point> move_the_mouse_until_the_run_stops();

    // --- What the desktop shows
    // The main window goes away: a run or a capture started.
    ::testing::AssertionResult main_window_minimises(
        std::chrono::milliseconds within = std::chrono::seconds(10));
    // surf.ini holds exactly `bytes`, within the time.
    ::testing::AssertionResult settings_saved_as(
        const std::string& bytes, std::chrono::milliseconds within = std::chrono::seconds(10));
    // The bell rings until it has rung `count` times since the start, and not more.
    void expect_bells(int count, const std::string& why);
    // Only the indicator of `set_slot` (-1: none) shows its slot set.
    void expect_indicators(int set_slot);
    // The mover takes the pointer away from `left_at`; then, for `watch`, the pointer stands on
    // the mover's circle about the screen centre (radii 10, 20, … in steps of 10) wherever it
    // is not at one of `click_spots`, at least `at_least` different places; and the desktop
    // never looks idle for 200 ms: the mover's motion is real input.
    void expect_pointer_on_circle(Point left_at, std::chrono::milliseconds watch, size_t at_least,
                                  const std::vector<Point>& click_spots = {});
    // At least `count` links are opened within the time, each one of `listed`, and unless
    // `repeats` allows it never the same one twice in a row.
    void expect_links_opened(size_t count, const std::set<std::string>& listed,
                             std::chrono::milliseconds within, Repeats repeats = Repeats::Never);

    std::unique_ptr<XDisplay> user_;
    std::unique_ptr<BellCounter> bells_;
    std::unique_ptr<ProgramUnderTest> program_;
};

}  // namespace pelmorand::e2e
