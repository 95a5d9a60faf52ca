#pragma once

// The real program as a native Wayland client on the headless GNOME session, with the robot
// (one Mutter remote-desktop session that answers dialogs and reads the picture, the pointer
// and Mutter's idle time), the user (a second remote-desktop session: a person's own hand), the
// session's sounds and its accessibility tree. The scenarios speak as the X11 ones do: given_…
// prepares the program folder, the user's steps play the person, expect_… and the
// AssertionResult checks tell what the desktop shows, each waiting on its condition.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/settings_given.h"
#include "tests/wayland/support/accessibility.h"
#include "tests/wayland/support/gnome_robot.h"
#include "tests/wayland/support/sound_watch.h"
#include "ui/window_layout.h"

namespace pelmorand::wayland_e2e {

using e2e::Settings;

class ProgramOnGnomeTest : public ::testing::Test {
protected:
    // Where the user's pointer rests before the program starts: away from the centred window
    // and the mover's circle.
    static constexpr Point kRestingPlace{40, 40};

    void SetUp() override;
    void TearDown() override;

    // --- Given
    std::string given_settings(const Settings& settings = {});

    // Takes the picture the main window is told apart from: the empty desktop, or what the
    // scenario put on it (a target window).
    void take_desktop_picture() { desktop_ = robot_->frame(); }

    // --- The user
    // How the program is started on the session: a Wayland client only, on the session's bus.
    e2e::ProgramUnderTest::Launch program_launch() const;
    // Starts the program on the session and waits until its main window shows.
    void start_and_wait_for_window();
    // Answers what a run's start asks, as a user who agrees: the program's one-time message
    // (OK) and the portal's dialog ("Allow remote interaction" on, Share). Returns the texts of
    // the program's messages that came up on the way.
    ::testing::AssertionResult grant_the_run(std::chrono::milliseconds within,
                                             std::vector<std::string>* messages = nullptr);
    // The same, but the user presses Cancel in the portal's dialog.
    ::testing::AssertionResult refuse_the_run(std::chrono::milliseconds within,
                                              std::vector<std::string>* messages = nullptr);
    // Presses a control of the main window (found by its caption) the way a screen reader does.
    ::testing::AssertionResult press_control(layout::Role role, int index = -1);
    // Presses the button of the program's message box.
    ::testing::AssertionResult acknowledge_program_message();
    // Chooses an entry of the menu bar's menus (found by its caption) as a screen reader does.
    ::testing::AssertionResult choose_menu_entry(const std::string& caption);
    ::testing::AssertionResult choose_save_options();
    // The user moves the mouse a few pixels, again and again, until the main window is back.
    // Returns where the pointer was put last; nothing when the run went on.
    std::optional<Point> move_the_mouse_until_the_run_stops();

    // --- What the desktop shows
    // Whether the main window is on the picture: a window's worth of the monitor differs from
    // the empty desktop, and neither a message of the program nor the portal's dialog is up
    // (either alone may take that much room).
    bool main_window_shows();
    // Whether a window's worth of the monitor differs from the empty desktop: the picture alone,
    // quick enough to time a window's appearance by.
    bool picture_shows_a_window();
    ::testing::AssertionResult main_window_appears(
        std::chrono::milliseconds within = std::chrono::seconds(20));
    ::testing::AssertionResult main_window_goes_away(
        std::chrono::milliseconds within = std::chrono::seconds(20));
    // Whether the capture's overlay shows its one-line hint at the top of the monitor.
    bool capture_overlay_shows();
    // The monitor's picture once the overlay stands at its full size: while the desktop still
    // zooms it in, the pointer's place over it is reported where the growing picture had it.
    // Nothing when it does not come to rest within the time.
    std::optional<Frame> capture_overlay_at_rest(std::chrono::milliseconds within);
    // Whether `picture` shows the overlay's hint band at its place at the top of the work area.
    bool capture_overlay_settled(const Frame& picture) const;
    // The bounds of the overlay's hint band in `picture`, when it shows.
    static std::optional<Rect> capture_hint_band(const Frame& picture);
    // The whole capture of position 2 on the overlay, as a user makes it: the overlay shows the
    // desktop through it, the user points at a spot far from the centre and presses Enter, and
    // surf.ini saved afterwards holds the spot.
    void capture_on_the_overlay_stores_the_pointed_position();
    // The texts of the message box the program shows now, if any (its title, text and buttons).
    std::optional<std::vector<std::string>> program_message();
    // surf.ini holds exactly `bytes`, within the time.
    ::testing::AssertionResult settings_saved_as(
        const std::string& bytes, std::chrono::milliseconds within = std::chrono::seconds(10));
    // Sounds the program played since it started.
    int beeps() const;

    std::unique_ptr<GnomeRobot> robot_;
    std::unique_ptr<GnomeRobot> user_;
    std::unique_ptr<SoundWatch> sounds_;
    std::unique_ptr<AccessibleTree> a11y_;
    std::unique_ptr<e2e::ProgramUnderTest> program_;
    Frame desktop_;  // the empty desktop, before the program starts
    // Where a maximised window's top stands: below GNOME Shell's top bar, 0 on bare mutter.
    int work_area_top_ = 0;

private:
    ::testing::AssertionResult answer_the_run(bool grant, std::chrono::milliseconds within,
                                              std::vector<std::string>* messages);
    std::optional<AccessibleTree::Node> program_application();
    std::optional<AccessibleTree::Node> program_message_box();
    // Presses the program's accessible object of `role` named `caption` (`called` names it in a
    // failure: "button", "menu entry").
    ::testing::AssertionResult press_accessible(const std::string& role, const std::string& caption,
                                                const std::string& called);
    // The row of its window the overlay draws its hint band's top edge on.
    static constexpr int kCaptureHintTop = 24;
    // The band's pale yellow and how far the compositor's shading may shift it.
    static constexpr std::array<int, 3> kCaptureHintColour{232, 235, 210};
    static constexpr int kCaptureHintTolerance = 26;
};

}  // namespace pelmorand::wayland_e2e
