// pelmorand.exe under Wine with the desktop around it: the Preferences window from the Program menu
// (OK writes pelmorand.ini, Cancel keeps nothing, the start at login writes and removes the Run
// value in Wine's registry), the icon in the notification area, and a lock of the session. Where
// no X tray runs, Wine shows the icons of its programs in a window of its own, "Wine System Tray",
// mapped while it holds at least one icon: the icon is there while that window is, and a click on
// its first place is a click on the icon. The shell's and the session's messages (TaskbarCreated,
// WM_WTSSESSION_CHANGE) come from the test's Win32 window program, wine_target.exe.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/wait.h"
#include "ui/preferences_window_layout.h"

// After gtest and the harness: Xlib's macros (None, Status) would clash with their names.
#include <X11/Xlib.h>

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;
using layout::Role;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

constexpr const char* kWineTray = "Wine System Tray";
constexpr const char* kIconAdded = "pelmorand.tray: the icon is in the notification area";
constexpr const char* kIconBack = "pelmorand.tray: the shell restarted: the icon goes back";
constexpr const char* kKeptAwake = "pelmorand.session: the session is kept awake during the run";
constexpr const char* kAwakeGivenBack = "pelmorand.session: the session may idle and sleep again";
constexpr const char* kLocked = "pelmorand.session: the session was locked";
// WM_WTSSESSION_CHANGE's codes for a lock and an unlock of the session.
constexpr int kSessionLock = 7;
constexpr int kSessionUnlock = 8;
constexpr const char* kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// What a command prints on its standard output; its errors go nowhere.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return out;
}

// The data of the program's Run value in Wine's registry, "" when there is none.
std::string run_value() {
    const std::string listing =
        output_of(std::string("'") + PELMORAND_WINE + "' reg query '" + kRunKey + "' /v Pelmorand");
    const size_t type = listing.find("REG_SZ");
    if (type == std::string::npos) return "";
    const size_t start = listing.find_first_not_of(' ', type + 6);
    const size_t end = listing.find_first_of("\r\n", start);
    return start == std::string::npos ? "" : listing.substr(start, end - start);
}

void remove_run_value() {
    output_of(std::string("'") + PELMORAND_WINE + "' reg delete '" + kRunKey + "' /v Pelmorand /f");
}

// A Unix path as Wine shows it to Windows programs: on drive Z:, with backslashes.
std::string wine_path(const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

class WineDesktopTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        remove_run_value();
        // A long autorun wait, so only the test starts a run.
        given_settings({.autorun_seconds = "600"});
    }
    void TearDown() override { remove_run_value(); }

    WindowInfo preferences_window() { return user_->window_info(layout::kPreferencesTitle); }

    void open_preferences() {
        ASSERT_TRUE(choose_from_program_menu(layout::Command::Preferences));
        ASSERT_TRUE(window_settles(layout::kPreferencesTitle)) << "no Preferences window";
    }
    void click_box(Role role) {
        ASSERT_TRUE(click_check_box(preferences_window(), layout::kPreferencesClientWidth,
                                    layout::kPreferencesClientHeight,
                                    layout::preferences_window_control(role).rect));
    }
    void click_button(Role role) {
        click_at(layout_centre(preferences_window(), layout::kPreferencesClientWidth,
                               layout::kPreferencesClientHeight,
                               layout::preferences_window_control(role).rect));
        ASSERT_TRUE(wait_until([&] { return !preferences_window().viewable; }, 10s))
            << "the button did not close the Preferences window";
    }

    // Windows tells the program that the user locked (or unlocked) the session.
    void session_change(int code) {
        const std::string post = std::string("'") + PELMORAND_WINE + "' '" + PELMORAND_WINE_TARGET +
                                 "' --session-change " + std::to_string(code);
        ASSERT_EQ(std::system(post.c_str()), 0) << post;
    }

    // The window Wine shows the notification icons in, mapped.
    bool icon_shown() { return user_->window_info(kWineTray).viewable; }
    // Where a click lands on the first icon of Wine's tray window.
    Point first_icon() {
        const WindowInfo tray = user_->window_info(kWineTray);
        return {tray.x + 10, tray.y + 10};
    }
    // A click of the right button on the icon, and the menu that opens.
    AssertionResult open_icon_menu(ScreenRect& menu) {
        const Point at = first_icon();
        user_->move_pointer(at.x, at.y);
        user_->click(3);
        const bool opened = wait_until(
            [&] {
                for (const ScreenRect& r : popup_windows(*user_)) {
                    if (std::abs(r.x - at.x) <= 40 && std::abs(r.y - at.y) <= 400 &&
                        r.height >= 40) {
                        menu = r;
                        return true;
                    }
                }
                return false;
            },
            10s);
        return opened ? AssertionSuccess() : AssertionFailure() << "the icon's menu did not open";
    }
    // The first and the last entry of the icon's menu: Run now (or Stop), and Quit.
    void click_first_entry(const ScreenRect& menu) {
        click_at({menu.x + menu.width / 3, menu.y + 10});
    }
    void click_last_entry(const ScreenRect& menu) {
        click_at({menu.x + menu.width / 3, menu.y + menu.height - 10});
    }
};

TEST_F(WineDesktopTest, OkWritesPelmorandIniAndCancelKeepsNothing) {
    start_and_wait_for_window();
    open_preferences();
    click_box(Role::KeepAwake);  // on by default: now off
    click_button(Role::OkButton);
    ASSERT_TRUE(wait_until(
        [&] {
            return program_->read_file("pelmorand.ini").value_or("").find("keep_awake=0\n") !=
                   std::string::npos;
        },
        10s))
        << "OK did not write pelmorand.ini: " << program_->read_file("pelmorand.ini").value_or("");
    const std::string kept = *program_->read_file("pelmorand.ini");
    EXPECT_NE(kept.find("stop_on_lock=1\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("tray_icon=1\n"), std::string::npos) << kept;

    // The window starts from what was kept; a change cancelled is not.
    open_preferences();
    click_box(Role::StopOnLock);
    click_button(Role::CancelButton);
    EXPECT_EQ(program_->read_file("pelmorand.ini"), kept);
}

TEST_F(WineDesktopTest, StartAtLoginWritesAndRemovesTheRunValue) {
    start_and_wait_for_window();
    open_preferences();
    click_box(Role::StartAtLogin);
    click_button(Role::OkButton);
    const std::string program = wine_path(program_->folder()) + "\\pelmorand.exe";
    EXPECT_TRUE(wait_until([&] { return run_value() == "\"" + program + "\""; }, 10s))
        << "the Run value holds \"" << run_value() << "\", not the quoted program path";
    // The start at login lives in the registry only.
    EXPECT_EQ(program_->read_file("pelmorand.ini").value_or("").find("login"), std::string::npos);

    // The window reads the box from the registry: ticked now, a click unticks it.
    open_preferences();
    click_box(Role::StartAtLogin);
    click_button(Role::OkButton);
    EXPECT_TRUE(wait_until([&] { return run_value().empty(); }, 10s))
        << "the Run value is still there: " << run_value();
}

TEST_F(WineDesktopTest, TheIconIsInTheTrayAClickShowsTheWindowAndQuitTakesItAway) {
    start_and_wait_for_window();
    ASSERT_TRUE(wait_until([&] { return icon_shown(); }, 10s)) << "no icon in Wine's tray";
    EXPECT_NE(program_->output().find(kIconAdded), std::string::npos);

    // The user minimises the window; a click on the icon brings it back.
    Display* display = user_->raw();
    XIconifyWindow(display, user_->find_window(kMainWindowTitle), DefaultScreen(display));
    XSync(display, False);
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s));
    click_at(first_icon());
    EXPECT_TRUE(wait_until([&] { return main_window().shown_normal(); }, 10s))
        << "a click on the icon did not show the window";

    // Quit from the icon's menu ends the program, and the icon goes with it.
    ScreenRect menu;
    ASSERT_TRUE(open_icon_menu(menu));
    click_last_entry(menu);
    EXPECT_TRUE(wait_until([&] { return !program_->running(); }, 10s)) << "Quit did not end it";
    EXPECT_TRUE(wait_until([&] { return !icon_shown(); }, 10s)) << "the icon outlived the program";
}

TEST_F(WineDesktopTest, TheIconGoesBackWhenTheShellSaysItRestarted) {
    start_and_wait_for_window();
    ASSERT_TRUE(wait_until([&] { return icon_shown(); }, 10s)) << "no icon in Wine's tray";
    // Explorer, restarted, tells every top-level window with "TaskbarCreated".
    const std::string broadcast = std::string("'") + PELMORAND_WINE + "' '" +
                                  PELMORAND_WINE_TARGET + "' --broadcast TaskbarCreated";
    ASSERT_EQ(std::system(broadcast.c_str()), 0) << broadcast;
    EXPECT_TRUE(
        wait_until([&] { return program_->output().find(kIconBack) != std::string::npos; }, 10s))
        << "the program did not hear the shell's restart";
    EXPECT_TRUE(wait_until([&] { return icon_shown(); }, 10s)) << "the icon did not come back";
}

TEST_F(WineDesktopTest, ALockEndsTheRunWithoutTheBellAndHoldsTheAutorun) {
    given_settings({.autorun_seconds = "2", .info_window_hidden = true});
    start_and_wait_for_window();
    ASSERT_TRUE(main_window_minimises(20s)) << "the autorun did not start a run";
    ASSERT_TRUE(
        wait_until([&] { return program_->output().find(kKeptAwake) != std::string::npos; }, 5s));
    ASSERT_TRUE(wait_until([&] { return bells_->count() >= 1; }, 5s)) << "the autorun is silent";
    session_change(kSessionLock);
    EXPECT_TRUE(
        wait_until([&] { return program_->output().find(kLocked) != std::string::npos; }, 5s))
        << "the program did not hear of the lock";
    EXPECT_TRUE(window_settles(kMainWindowTitle)) << "the lock did not end the run";
    EXPECT_TRUE(wait_until(
        [&] { return program_->output().find(kAwakeGivenBack) != std::string::npos; }, 5s))
        << "the keep-awake was not given back";
    expect_bells(1, "the autorun's start rings; the lock's end does not");
    // Twice the autorun's seconds: the window stays up.
    EXPECT_FALSE(wait_until([&] { return !main_window().shown_normal(); }, 4s))
        << "an autorun started while locked";
    session_change(kSessionUnlock);
    EXPECT_TRUE(main_window_minimises(20s)) << "no autorun after the unlock";
}

TEST_F(WineDesktopTest, RunNowFromTheIconsMenuStartsARunKeptAwake) {
    start_and_wait_for_window();
    ASSERT_TRUE(wait_until([&] { return icon_shown(); }, 10s)) << "no icon in Wine's tray";
    ScreenRect menu;
    ASSERT_TRUE(open_icon_menu(menu));
    click_first_entry(menu);
    EXPECT_TRUE(main_window_minimises()) << "Run now started no run";
    EXPECT_TRUE(
        wait_until([&] { return program_->output().find(kKeptAwake) != std::string::npos; }, 5s));
}

TEST_F(WineDesktopTest, WithTheTrayPreferenceOffThereIsNoIconUntilItIsTicked) {
    program_->write_file("pelmorand.ini", "tray_icon=0\n");
    start_and_wait_for_window();
    // The window has settled and the program is at rest: an icon would be there by now.
    EXPECT_FALSE(wait_until([&] { return icon_shown(); }, 3s)) << "an icon despite tray_icon=0";
    EXPECT_EQ(program_->output().find(kIconAdded), std::string::npos);

    open_preferences();
    click_box(Role::TrayIcon);
    click_button(Role::OkButton);
    EXPECT_TRUE(wait_until([&] { return icon_shown(); }, 10s)) << "ticking the box brought no icon";
}

}  // namespace
}  // namespace pelmorand::e2e
