// The whole program as its user runs it, on a real X server with openbox: an unattended desktop
// that surfs a link list, clicks captured positions and moves the mouse until the user comes
// back; and a captured position kept through "Save options", "Exit" and a new start.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// surf.ini lines, counted from 0.
constexpr int kListPathLine = 0, kLinkSecondsLine = 1, kListSourceLine = 2;
constexpr int slot_line(int slot) {
    return 3 + 3 * slot;  // x; then y and the set flag
}
constexpr int kBreakLine0 = 21, kCheck1Line = 28, kCheck2Line = 29, kCheck3Line = 30,
              kAutorunLine = 31, kHideInfoLine = 32;

class AcceptanceTest : public RunningProgramTest {
protected:
    // Opens the "Program" menu with a click on its title and clicks its entry `index` (0 "Save
    // options", 1 "Restore options", 2 the rule, 3 "Exit"). The entries are of equal height.
    void choose_from_program_menu(int index) {
        const WindowInfo w = main_window();
        const double scale = w.width / kMainLayoutWidth;
        const int menu_bar_height =
            w.height - static_cast<int>(std::lround(kMainLayoutHeight * scale));
        ASSERT_GT(menu_bar_height, 8) << "the main window shows no menu bar";
        click_at({w.x + 20, w.y + menu_bar_height / 2});  // on "Program", the first title
        ScreenRect menu;
        ASSERT_TRUE(wait_until(
            [&] {
                for (const ScreenRect& r : popup_windows(*user_)) {
                    if (std::abs(r.y - (w.y + menu_bar_height)) <= 8 && std::abs(r.x - w.x) <= 40 &&
                        r.height >= 40) {
                        menu = r;
                        return true;
                    }
                }
                return false;
            },
            10s))
            << "the Program menu did not open";
        click_at({menu.x + menu.width / 3, menu.y + menu.height * (2 * index + 1) / 8});
    }
};

TEST_F(AcceptanceTest, AnIdleDesktopSurfsClicksAndCirclesUntilTheUserMovesTheMouse) {
    TargetWindow target(860, 560, 140, 140);  // beside the centred window, outside the spiral
    const Point first{880, 580};
    const Point second{980, 680};
    const std::vector<std::string> links{"http://example.com/one", "http://example.org/two",
                                         "https://example.net/three", "http://example.com/four",
                                         "http://example.org/five"};
    program_->write_file("links.txt", surf_ini_text(links));  // text lists end lines in CR LF too

    std::vector<std::string> lines = default_surf_ini_lines();
    lines[kListPathLine] = (fs::path(program_->folder()) / "links.txt").string();
    lines[kLinkSecondsLine] = "1";
    lines[kListSourceLine] = ini_number(2);  // "TEXT - list"
    for (const auto& [slot, spot] : {std::pair{0, first}, std::pair{1, second}}) {
        lines[slot_line(slot)] = ini_number(spot.x);
        lines[slot_line(slot) + 1] = ini_number(spot.y);
        lines[slot_line(slot) + 2] = ini_number(1);
    }
    for (int i = 0; i < 6; ++i) {
        lines[kBreakLine0 + i] = ini_number(1);
    }
    lines[kBreakLine0 + 6] = ini_number(0);  // no break after the cycle
    lines[kCheck1Line] = ini_number(1);      // mover
    lines[kCheck2Line] = ini_number(1);      // clicks
    lines[kCheck3Line] = ini_number(0);      // autorun allowed
    lines[kAutorunLine] = "2";
    lines[kHideInfoLine] = ini_number(0);
    const std::string written = surf_ini_text(lines);
    program_->write_file("surf.ini", written);
    const fs::path ini = fs::path(program_->folder()) / "surf.ini";
    const auto written_at = fs::last_write_time(ini) - std::chrono::hours(24);
    fs::last_write_time(ini, written_at);

    // Start and leave the pointer alone: the autorun starts a run with a beep.
    program_->start();
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 30s))
        << "no run started by itself";
    EXPECT_TRUE(wait_until([&] { return bells_->count() >= 1; }, 5s)) << "the autorun is silent";

    // RUN saves the settings: nothing was changed, so the same bytes come back.
    EXPECT_TRUE(wait_until([&] { return fs::last_write_time(ini) > written_at; }, 10s))
        << "the run did not save surf.ini";
    EXPECT_EQ(program_->read_file("surf.ini"), written);

    // The pointer circles the screen centre in steps of 10 pixels of radius; a click puts it on
    // a captured position for a moment. The mover's motion is real input: the idle time stays
    // low all along.
    ASSERT_TRUE(wait_until([&] { return user_->pointer() != kRestingPlace; }, 10s))
        << "the mover did not move the pointer";
    const Point screen = user_->screen_size();
    const double cx = screen.x / 2;
    const double cy = screen.y / 2;
    std::set<std::pair<int, int>> seen;
    unsigned long longest_idle = 0;
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        const Point p = user_->pointer();
        longest_idle = std::max(longest_idle, user_->idle_ms());
        if (p != first && p != second) {
            seen.insert({p.x, p.y});
            const double r = std::hypot(p.x - cx, p.y - cy);
            EXPECT_NEAR(r, 10 * std::round(r / 10), 1.0) << "at " << p.x << "," << p.y;
            EXPECT_GE(r, 9.0);
            EXPECT_LE(r, 351.0);
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(seen.size(), 10U) << "the pointer hardly moved";
    EXPECT_LT(longest_idle, 200U) << "the desktop looked idle for " << longest_idle << " ms";

    // Links from the list go to the desktop's opener, never the same one twice in a row.
    ASSERT_TRUE(wait_until([&] { return program_->opened_urls().size() >= 3; }, 15s))
        << "fewer than three links opened";
    const std::vector<std::string> opened = program_->opened_urls();
    for (size_t i = 0; i < opened.size(); ++i) {
        EXPECT_NE(std::find(links.begin(), links.end(), opened[i]), links.end())
            << "not in the list: " << opened[i];
        if (i > 0) {
            EXPECT_NE(opened[i], opened[i - 1]) << "the same link twice in a row";
        }
    }

    // Both captured positions are clicked, each with a press and a release of the left button.
    const auto clicked_at = [&](Point spot) {
        const auto& events = target.events();
        for (size_t i = 0; i + 1 < events.size(); ++i) {
            if (events[i] == TargetWindow::ButtonEvent{true, 1, spot} &&
                events[i + 1] == TargetWindow::ButtonEvent{false, 1, spot}) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(wait_until([&] { return clicked_at(first) && clicked_at(second); }, 15s))
        << "position 1 clicked: " << clicked_at(first)
        << ", position 2 clicked: " << clicked_at(second);
    for (const TargetWindow::ButtonEvent& event : target.events()) {
        EXPECT_TRUE(event.button == 1 && (event.root == first || event.root == second))
            << "button " << event.button << " at " << event.root.x << "," << event.root.y;
    }

    // The user comes back: moving the mouse stops the run with a beep and restores the window.
    Point placed = kRestingPlace;
    int step = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            placed = {kRestingPlace.x + step++ % 7, kRestingPlace.y};
            user_->move_pointer(placed.x, placed.y);
            return main_window().shown_normal();
        },
        10s, 100ms))
        << "moving the mouse did not stop the run";
    EXPECT_TRUE(wait_until([&] { return bells_->count() >= 2; }, 5s)) << "no beep at the stop";
    EXPECT_EQ(bells_->count(), 2);

    // While the user goes on working, the program neither clicks, nor opens links, nor moves
    // the pointer that the user put somewhere.
    const size_t events_at_stop = target.events().size();
    const size_t urls_at_stop = program_->opened_urls().size();
    std::string acted;
    EXPECT_FALSE(wait_until(
        [&] {
            if (user_->pointer() != placed) {
                acted = "moved the pointer";
            } else if (target.events().size() != events_at_stop) {
                acted = "clicked";
            } else if (program_->opened_urls().size() != urls_at_stop) {
                acted = "opened a link";
            } else {
                placed = {kRestingPlace.x + step++ % 7, kRestingPlace.y + 5};
                user_->move_pointer(placed.x, placed.y);
            }
            return !acted.empty();
        },
        3s, 100ms))
        << "after the stop the program " << acted;
    EXPECT_TRUE(main_window().shown_normal());
    EXPECT_EQ(bells_->count(), 2);
    EXPECT_EQ(program_->read_file("surf.ini"), written) << "the stop wrote surf.ini";
}

TEST_F(AcceptanceTest, ACapturedPositionIsKeptThroughSaveOptionsExitAndANewStart) {
    constexpr int kSlot = 2;  // "Position 3"
    constexpr Point kSpot{217, 663};
    std::vector<std::string> lines = default_surf_ini_lines();
    lines[kHideInfoLine] = ini_number(1);  // no info window at the capture
    lines[kCheck3Line] = ini_number(1);    // no autorun while the user works the menus
    program_->write_file("surf.ini", surf_ini_text(lines));
    start_and_wait_for_window();
    const WindowInfo window = main_window();

    click_at(main_window_point(window, 1920, 3720 + 360.0 * kSlot, 950, 255));
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s))
        << "the click on Position " << kSlot + 1 << " did not start a capture";
    user_->move_pointer(kSpot.x, kSpot.y);
    user_->press_key(XK_Return);
    const bool restored = wait_until([&] { return main_window().shown_normal(); }, 10s);
    user_->release_key(XK_Return);
    ASSERT_TRUE(restored) << "Enter did not complete the capture";
    ASSERT_TRUE(wait_until([&] { return same_place(main_window(), window); }, 5s));
    EXPECT_TRUE(wait_until(
        [&] { return indicator_colour(*user_, main_window(), kSlot) == kIndicatorSet; }, 5s));

    choose_from_program_menu(0);  // "Save options"
    lines[slot_line(kSlot)] = ini_number(kSpot.x);
    lines[slot_line(kSlot) + 1] = ini_number(kSpot.y);
    lines[slot_line(kSlot) + 2] = ini_number(1);
    const std::string saved = surf_ini_text(lines);
    EXPECT_TRUE(wait_until([&] { return program_->read_file("surf.ini") == saved; }, 10s))
        << "surf.ini after Save options:\n"
        << program_->read_file("surf.ini").value_or("(missing)");

    choose_from_program_menu(3);  // "Exit"
    ASSERT_TRUE(wait_until([&] { return !program_->running(); }, 10s)) << "Exit did not end it";
    EXPECT_TRUE(WIFEXITED(program_->exit_status()) && WEXITSTATUS(program_->exit_status()) == 0)
        << "exit status " << program_->exit_status();

    start_and_wait_for_window();
    for (int slot = 0; slot < 6; ++slot) {
        const Colour expected = slot == kSlot ? kIndicatorSet : kIndicatorNotSet;
        EXPECT_TRUE(wait_until(
            [&] { return indicator_colour(*user_, main_window(), slot) == expected; }, 5s))
            << "indicator " << slot << " shows " << indicator_colour(*user_, main_window(), slot);
    }
    EXPECT_EQ(program_->read_file("surf.ini"), saved) << "the start changed surf.ini";
    EXPECT_EQ(bells_->count(), 1) << "only the capture beeps";
}

}  // namespace
}  // namespace pelmorand::e2e
