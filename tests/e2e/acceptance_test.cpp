// The whole program as its user runs it, on a real X server with openbox: an unattended desktop
// that surfs a link list, clicks captured positions and moves the mouse until the user comes
// back; and a captured position kept through "Save options", "Exit" and a new start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A desktop left alone with everything on: a text list surfed every second, two captured
// positions clicked one second apart with no break after the cycle, the mover, and the autorun
// after two idle seconds. The program starts and the autorun starts a run.
class AnUnattendedDesktop : public RunningProgramTest {
protected:
    static constexpr Point kFirst{880, 580};
    static constexpr Point kSecond{980, 680};
    const std::vector<std::string> links_{"http://example.com/one", "http://example.org/two",
                                          "https://example.net/three", "http://example.com/four",
                                          "http://example.org/five"};

    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        target_ = std::make_unique<TargetWindow>(860, 560, 140, 140);  // beside the window,
                                                                       // outside the spiral
        written_ = given_settings({
            .list_path = given_link_list(links_),
            .link_seconds = "1",
            .list_source = ListSource::TextList,
            .positions = {{0, kFirst}, {1, kSecond}},
            .breaks = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 0}},
            .mover_enabled = true,
            .clicks_enabled = true,
            .autorun_disabled = false,
            .autorun_seconds = "2",
            .info_window_hidden = false,
        });
        // A day old, so that a save shows in the file's time.
        written_at_ = fs::last_write_time(ini_path()) - 24h;
        fs::last_write_time(ini_path(), written_at_);

        program_->start();  // and the pointer is left alone
        ASSERT_TRUE(main_window_minimises(30s)) << "no run started by itself";
    }

    fs::path ini_path() const { return fs::path(program_->folder()) / "surf.ini"; }
    bool both_positions_clicked() {
        return clicked_at(*target_, kFirst) && clicked_at(*target_, kSecond);
    }

    std::unique_ptr<TargetWindow> target_;
    std::string written_;
    fs::file_time_type written_at_;
};

// One start, the whole unattended run in order: the autorun, then the run's three features,
// then the user's return.
TEST_F(AnUnattendedDesktop, RunsByItselfUntilTheUserMovesTheMouseAndThenKeepsStill) {
    {
        SCOPED_TRACE("the autorun beeps once and saves the settings unchanged");
        expect_bells(1, "the autorun beeps once");
        EXPECT_TRUE(wait_until([&] { return fs::last_write_time(ini_path()) > written_at_; }, 10s))
            << "the run did not save surf.ini";
        EXPECT_EQ(program_->read_file("surf.ini"), written_) << "nothing was changed";
    }
    {
        SCOPED_TRACE("the pointer circles the screen centre and never looks idle");
        // A click puts the pointer on a captured position for a moment.
        expect_pointer_on_circle(kRestingPlace, 3s, 10, {kFirst, kSecond});
    }
    {
        SCOPED_TRACE("both captured positions are clicked, and nowhere else");
        EXPECT_TRUE(wait_until([&] { return both_positions_clicked(); }, 15s))
            << "position 1 clicked: " << clicked_at(*target_, kFirst)
            << ", position 2 clicked: " << clicked_at(*target_, kSecond);
        for (const TargetWindow::ButtonEvent& event : target_->events()) {
            EXPECT_TRUE(event.button == 1 && (event.root == kFirst || event.root == kSecond))
                << "button " << event.button << " at " << event.root;
        }
    }
    {
        SCOPED_TRACE("links of the list open");  // never twice in a row: surfing_test.cpp
        expect_links_opened(3, {links_.begin(), links_.end()}, 15s, Repeats::Allowed);
    }
    if (HasFailure()) {
        return;  // the user's return below needs a run that did all it does
    }

    const std::optional<Point> placed = move_the_mouse_until_the_run_stops();
    ASSERT_TRUE(placed) << "moving the mouse did not stop the run";
    expect_bells(2, "one beep at the start and one at the stop");

    // While the user goes on working, the program neither clicks, nor opens links, nor moves
    // the pointer that the user put somewhere.
    Point at = *placed;
    int step = 0;
    const size_t events_at_stop = target_->events().size();
    const size_t urls_at_stop = program_->opened_urls().size();
    std::string acted;
    EXPECT_FALSE(wait_until(
        [&] {
            if (user_->pointer() != at) {
                acted = "moved the pointer";
            } else if (target_->events().size() != events_at_stop) {
                acted = "clicked";
            } else if (program_->opened_urls().size() != urls_at_stop) {
                acted = "opened a link";
            } else {
                at = {kRestingPlace.x + step++ % 7, kRestingPlace.y + 5};
                user_->move_pointer(at.x, at.y);
            }
            return !acted.empty();
        },
        3s, 100ms))
        << "after the stop the program " << acted;
    EXPECT_TRUE(main_window().shown_normal());
    EXPECT_EQ(bells_->count(), 2);
    EXPECT_EQ(program_->read_file("surf.ini"), written_) << "the stop wrote surf.ini";
}

using AcceptanceTest = RunningProgramTest;

TEST_F(AcceptanceTest, ACapturedPositionIsKeptThroughSaveOptionsExitAndANewStart) {
    constexpr int kSlot = 2;  // "Position 3"
    constexpr Point kSpot{217, 663};
    // No info window at the capture, no autorun while the user works the menus.
    Settings settings{.autorun_disabled = true, .info_window_hidden = true};
    given_settings(settings);
    start_and_wait_for_window();
    const WindowInfo window = main_window();

    ASSERT_TRUE(start_capture(kSlot));
    ASSERT_TRUE(capture_at(kSpot, window));
    expect_indicators(kSlot);

    ASSERT_TRUE(choose_from_program_menu(layout::Command::SaveOptions));
    settings.positions[kSlot] = kSpot;
    const std::string saved = surf_ini_bytes(settings);
    EXPECT_TRUE(settings_saved_as(saved)) << "after Save options";

    ASSERT_TRUE(choose_from_program_menu(layout::Command::Exit));
    ASSERT_TRUE(wait_until([&] { return !program_->running(); }, 10s)) << "Exit did not end it";
    EXPECT_TRUE(WIFEXITED(program_->exit_status()) && WEXITSTATUS(program_->exit_status()) == 0)
        << "exit status " << program_->exit_status();

    start_and_wait_for_window();
    expect_indicators(kSlot);
    EXPECT_EQ(program_->read_file("surf.ini"), saved) << "the start changed surf.ini";
    EXPECT_EQ(bells_->count(), 1) << "only the capture beeps";
}

}  // namespace
}  // namespace pelmorand::e2e
