// The real program as a native Wayland client on a headless GNOME session with the real desktop
// portal: the robot answers the program's one-time message and the portal's dialog as a user
// does, a second remote-desktop session plays the user's own hand, and the compositor tells
// where the pointer is, how long the session has been idle, what the monitor shows and which
// sounds were played.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/support/mover_support.h"
#include "tests/wayland/support/portal_client.h"
#include "tests/wayland/support/portal_dialog.h"
#include "tests/wayland/support/program_on_gnome.h"
#include "tests/wayland/support/target_window.h"
#include "tests/wayland/support/window_pictures.h"

namespace pelmorand::wayland_e2e {
namespace {

using namespace std::chrono_literals;
using e2e::Spiral;

TEST_F(ProgramOnGnomeTest, TheMainWindowAppearsAsAWaylandClient) {
    given_settings({.autorun_disabled = true});
    start_and_wait_for_window();
    EXPECT_TRUE(program_->running()) << program_->output();
    EXPECT_FALSE(wait_until([&] { return !main_window_shows(); }, 2s))
        << "the window went away without a run";
}

// A run the autorun started after three seconds without input, granted by the user in the
// portal's dialog; the mover is on by default.
class AGrantedRun : public ProgramOnGnomeTest {
protected:
    void SetUp() override {
        ProgramOnGnomeTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        given_settings({.autorun_seconds = "3"});
        start_and_wait_for_window();
        if (HasFatalFailure()) {
            return;
        }
        window_at_ = std::chrono::steady_clock::now();
        ASSERT_TRUE(grant_the_run(60s, &messages_)) << program_->output();
        asked_after_ = std::chrono::steady_clock::now() - window_at_;
        // Where the pointer rests when the run begins.
        const std::optional<Point> after_the_grant = robot_->pointer();
        ASSERT_TRUE(main_window_goes_away()) << "no run after the grant";
        ASSERT_TRUE(wait_until([&] { return robot_->pointer() != after_the_grant; }, 10s))
            << "the mover did not move the pointer";
    }

    std::chrono::steady_clock::time_point window_at_;
    std::chrono::steady_clock::duration asked_after_{};
    std::vector<std::string> messages_;
};

TEST_F(AGrantedRun, StartsAfterTheSetSecondsOnceTheUserHasBeenToldAndHasAgreed) {
    EXPECT_GE(asked_after_, 2500ms) << "the run asked before three seconds without input";
    bool told = false;
    for (const std::string& text : messages_) {
        told = told || text.find("Allow remote interaction") != std::string::npos;
    }
    EXPECT_TRUE(told) << "no message before the portal's dialog said what it asks";
    EXPECT_TRUE(wait_until([&] { return beeps() >= 1; }, 5s)) << "the autorun did not beep";
}

TEST_F(AGrantedRun, MovesThePointerClockwiseOnTheSpiralAndTheSessionNeverLooksIdle) {
    const Spiral spiral = Spiral::for_screen(robot_->monitor_size());
    std::vector<Point> samples;
    std::set<std::pair<int, int>> places;
    std::uint64_t longest_idle = 0;
    const auto until = std::chrono::steady_clock::now() + 4s;
    while (std::chrono::steady_clock::now() < until) {
        if (const auto p = robot_->pointer(); p && (samples.empty() || *p != samples.back())) {
            samples.push_back(*p);
            places.insert({p->x, p->y});
        }
        longest_idle = std::max(longest_idle, session_idle_ms().value_or(999999));
        wait_until([] { return false; }, 40ms, 40ms);
    }
    ASSERT_GE(places.size(), 20U) << "the pointer hardly moved";
    int clockwise = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_TRUE(spiral.on_circle(samples[i]))
            << samples[i] << " lies " << spiral.distance(samples[i])
            << " px from the monitor's centre, not on a radius 10.." << spiral.outer_radius;
        if (i > 0) {
            const double turn = std::remainder(
                spiral.angle(samples[i]) - spiral.angle(samples[i - 1]), 2 * std::acos(-1.0));
            clockwise += turn > 0 ? 1 : -1;
        }
    }
    EXPECT_GT(clockwise, static_cast<int>(samples.size()) / 2) << "not clockwise on the monitor";
    std::cout << "longest idle time during the run: " << longest_idle << " ms\n";
    RecordProperty("max_idle_ms", static_cast<int>(longest_idle));
    EXPECT_LT(longest_idle, 200U) << "Mutter saw the session idle during the run";
}

TEST_F(AGrantedRun, AMoveOfTheUsersHandStopsItWithABeepAndTheWindowBack) {
    const Spiral spiral = Spiral::for_screen(robot_->monitor_size());
    // The run's first second, in which movement does not count, is over once the mover has made
    // a few steps on its circle.
    std::set<std::pair<int, int>> steps;
    ASSERT_TRUE(wait_until(
        [&] {
            const auto p = robot_->pointer();
            if (p && spiral.on_circle(*p)) {
                steps.insert({p->x, p->y});
            }
            return steps.size() >= 20;
        },
        10s));
    const int beeps_before = beeps();
    // A nudge of the mouse: ten small steps within half a second, as a hand makes them.
    for (int i = 0; i < 10; ++i) {
        user_->move_by(i % 2 == 0 ? 3 : -2, 2);
        std::this_thread::sleep_for(50ms);  // the hand's pace, not a wait for anything
    }
    ASSERT_TRUE(main_window_appears(10s)) << "a nudge of the mouse did not stop the run";
    EXPECT_TRUE(wait_until([&] { return beeps() > beeps_before; }, 5s)) << "no beep at the stop";
    const auto left_at = robot_->pointer();
    EXPECT_FALSE(wait_until([&] { return robot_->pointer() != left_at; }, 1500ms))
        << "the program moved the pointer after the stop";
}

// The portal keeps a grant from one session to the next from RemoteDesktop version 2 on (GNOME
// 46+, Plasma 6): the program offers it back, so the next run starts without the dialog. An
// older portal (GNOME 43's, version 1) asks at every run. What to expect comes from the version
// of the portal the session runs.
TEST_F(AGrantedRun, TheNextRunAsksAgainOnlyWhereThePortalCannotKeepTheGrant) {
    const std::optional<unsigned> version = remote_desktop_portal_version();
    ASSERT_TRUE(version.has_value()) << "the RemoteDesktop portal does not tell its version";
    const bool keeps_grants = *version >= 2;
    std::cout << "RemoteDesktop portal version " << *version << ": "
              << (keeps_grants ? "grants kept" : "a dialog every run") << "\n";
    ASSERT_TRUE(move_the_mouse_until_the_run_stops()) << "the run did not stop";
    const std::optional<std::string> grant = program_->read_file("portal-grant");
    if (keeps_grants) {
        ASSERT_TRUE(grant.has_value() && grant->size() >= 8)
            << "no grant kept after a granted run: " << grant.value_or("(no file)");
    }

    const std::optional<Point> left_at = robot_->pointer();
    ASSERT_TRUE(press_control(layout::Role::RunButton));
    // The window goes away at once; the run's portal session (and any dialog) follows.
    bool dialog_seen = false;
    const auto mover_moves = [&] {
        dialog_seen = dialog_seen || portal_share_button(robot_->frame()).has_value();
        return !dialog_seen && robot_->pointer() != left_at;
    };
    if (keeps_grants) {
        EXPECT_TRUE(wait_until(mover_moves, 20s, 50ms))
            << "no run began after RUN" << (dialog_seen ? ": the portal asked again" : "");
        EXPECT_FALSE(dialog_seen) << "the portal asked again although it keeps grants";
        const std::optional<std::string> kept = program_->read_file("portal-grant");
        EXPECT_TRUE(kept.has_value() && kept->size() >= 8)
            << "no grant kept after the second run: " << kept.value_or("(no file)");
    } else {
        ASSERT_TRUE(
            wait_until([&] { return portal_share_button(robot_->frame()).has_value(); }, 20s, 50ms))
            << "no dialog on a portal that keeps no grant"
            << (robot_->pointer() != left_at ? " (the pointer moved)" : "");
        ASSERT_TRUE(accept_portal_dialog(*robot_, 5s));
        dialog_seen = false;
        EXPECT_TRUE(wait_until(mover_moves, 20s, 50ms)) << "no run after the second grant";
    }
}

// What a run keeps mapped: the stream's cursor metadata but none of its pictures (each the
// monitor's size, in the compositor's shared memory), and no GPU library, as every window is
// painted in software.
TEST_F(AGrantedRun, MapsNeitherTheStreamsPicturesNorAGpuLibrary) {
    wait_until([] { return false; }, 2s, 100ms);  // a few dozen buffers have come
    std::ifstream maps("/proc/" + std::to_string(program_->pid()) + "/maps");
    ASSERT_TRUE(maps.is_open());
    std::set<std::string> unwanted;
    for (std::string line; std::getline(maps, line);) {
        for (const char* name : {"mutter-screen-cast", "libLLVM", "swrast_dri", "libgallium",
                                 "libEGL_mesa", "libgbm"}) {
            if (line.find(name) != std::string::npos) {
                std::istringstream fields(line);  // address, access, offset, device, inode, name
                std::string field;
                for (int i = 0; i < 5; ++i) {
                    fields >> field;
                }
                std::string mapped;
                std::getline(fields >> std::ws, mapped);
                unwanted.insert(mapped);
            }
        }
    }
    std::string listed;
    for (const std::string& name : unwanted) {
        listed += "\n  " + name;
    }
    EXPECT_TRUE(unwanted.empty()) << "mapped during the run:" << listed;
}

TEST_F(ProgramOnGnomeTest, ARunClicksAWaylandWindowAtTheCapturedPositions) {
    WaylandTargetWindow target;
    const Point monitor = robot_->monitor_size();
    // A loaded desktop may take seconds to turn the new window full screen.
    if (!wait_until(
            [&] { return robot_->frame().count_like(kTargetGreen, 8) == long(monitor.x) * monitor.y; },
            20s)) {
        robot_->frame().save_ppm("/tmp/pelmorand-wayland-target.ppm");
        FAIL() << "the target window does not cover the monitor (picture in "
                  "/tmp/pelmorand-wayland-target.ppm)";
    }
    take_desktop_picture();
    // In the bottom corners, beside the centred main window.
    const Point first{200, 880};
    const Point second{1080, 880};
    given_settings({.positions = {{0, first}, {1, second}},
                    .breaks = {{0, 1}, {1, 1}, {6, 1}},
                    .mover_enabled = false,
                    .clicks_enabled = true,
                    .autorun_seconds = "2"});
    start_and_wait_for_window();
    ASSERT_TRUE(grant_the_run(60s)) << program_->output();
    ASSERT_TRUE(main_window_goes_away()) << "no run after the grant";
    ASSERT_TRUE(wait_until([&] { return target.events().size() >= 4; }, 20s))
        << "the target received " << target.events().size() << " button events";
    using Event = WaylandTargetWindow::ButtonEvent;
    const std::vector<Event> one_cycle{
        {true, first}, {false, first}, {true, second}, {false, second}};
    const std::vector<Event> received = target.events();
    EXPECT_EQ(std::vector<Event>(received.begin(), received.begin() + 4), one_cycle)
        << "not one press and one release at each position, in order";
}

TEST_F(ProgramOnGnomeTest, ACaptureOnTheOverlayStoresThePointedPosition) {
    capture_on_the_overlay_stores_the_pointed_position();
}

TEST_F(ProgramOnGnomeTest, TheHelpEntryBringsBackTheHelpWindowTheUserMinimised) {
    given_settings({.autorun_disabled = true});
    start_and_wait_for_window();
    // The main window alone, once the desktop has zoomed it in; the help window comes beside it.
    const std::optional<StillWindows> main_only =
        windows_standing_still(*robot_, desktop_, 1500ms, 20s);
    ASSERT_TRUE(main_only) << "the main window never stood still";
    const WindowBeside help_window(*robot_, *main_only);

    ASSERT_TRUE(choose_menu_entry("deutsch"));
    ASSERT_TRUE(help_window.shows(true, 10s)) << "no help window came up";
    ASSERT_TRUE(robot_->settled_frame(10s));
    const std::optional<Rect> help = help_window.bounds();
    ASSERT_TRUE(help);
    // The user clicks into it (a line of the help text) and minimises it with the desktop's key
    // (Super+H), which acts on the focused window.
    user_->click_like_a_person(help->centre());
    user_->wake_keyboard();
    user_->key(kKeySuperL, true);
    user_->tap_key(kKeyH);
    user_->key(kKeySuperL, false);
    ASSERT_TRUE(help_window.shows(false, 10s))
        << "the help window was not minimised: the main window " << describe(main_only->bounds)
        << ", the help window " << describe(*help) << ", still differing "
        << describe(help_window.bounds().value_or(Rect{}))
        << " (the main window alone: " << help_window.keep_others_picture("main-only") << ")";

    ASSERT_TRUE(choose_menu_entry("deutsch"));
    EXPECT_TRUE(help_window.shows(true, 10s))
        << "the menu entry did not bring the help window back";
    EXPECT_TRUE(program_->running()) << "the program ended";
}

TEST_F(ProgramOnGnomeTest, ARefusedDialogGivesAMessageNoRunAndNoNewQuestion) {
    given_settings({.autorun_seconds = "2"});
    start_and_wait_for_window();
    ASSERT_TRUE(refuse_the_run(60s)) << program_->output();
    const std::optional<Point> left_at = robot_->pointer();
    // The message box comes into the accessibility tree before its text: wait for the text.
    std::optional<std::vector<std::string>> message;
    ASSERT_TRUE(wait_until(
        [&] { return (message = program_message()).has_value() && message->size() >= 3; }, 10s))
        << "no message after the refusal";
    std::string text;
    for (const std::string& line : *message) {
        text += line + "\n";
    }
    std::cout << "the message:\n" << text;
    EXPECT_NE(text.find("no run"), std::string::npos)
        << "the message does not say that no run began";
    ASSERT_TRUE(acknowledge_program_message());
    EXPECT_TRUE(main_window_appears(10s)) << "the main window did not come back";
    EXPECT_FALSE(wait_until([&] { return robot_->pointer() != left_at; }, 3s))
        << "the pointer moved without a grant, to " << robot_->pointer().value_or(Point{});
    // The autorun's 2 seconds have passed: it does not ask again behind the user's back.
    EXPECT_FALSE(wait_until([&] { return portal_share_button(robot_->frame()).has_value(); }, 3s))
        << "the autorun asked for the desktop's dialog again";
    EXPECT_TRUE(program_->running()) << "the program ended";
}

}  // namespace
}  // namespace pelmorand::wayland_e2e
