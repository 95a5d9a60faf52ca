// pelmorand.exe under Wine on the private X server, in the cases that need a Wine window under
// the pointer: Wine hears of pointer motion only over its own windows, and hands the program's
// synthetic clicks only to them. A full-screen Win32 window (wine_target.exe) is that window and
// records the clicks it receives. Wine's GetAsyncKeyState sees keys only while a Wine window has
// the focus: the capture's Enter is pressed while the info window has it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/support/mover_support.h"
#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/settings_given.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

extern char** environ;

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kInfoTitle = "Info";
// The lines the Windows program logs when it takes and gives back the session's keep-awake.
constexpr const char* kKeptAwake = "pelmorand.session: the session is kept awake during the run";
constexpr const char* kAwakeGivenBack = "pelmorand.session: the session may idle and sleep again";

// The full-screen Win32 window, started through Wine with the test's Wine prefix; ended by its
// destructor.
class WineTarget {
public:
    explicit WineTarget(const std::string& folder) : log_(fs::path(folder) / "target-log.txt") {
        std::string wine = PELMORAND_WINE;
        std::string program = PELMORAND_WINE_TARGET;
        // Wine sees the Unix file system as drive Z:.
        std::string log_arg = "Z:" + log_.string();
        for (char& c : log_arg) {
            if (c == '/') c = '\\';
        }
        char* argv[] = {wine.data(), program.data(), log_arg.data(), nullptr};
        if (::posix_spawn(&pid_, wine.c_str(), nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
    }
    ~WineTarget() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    WineTarget(const WineTarget&) = delete;
    WineTarget& operator=(const WineTarget&) = delete;

    bool ready() { return lines().size() >= 1 && lines().front() == "ready"; }
    std::vector<std::string> lines() const {
        std::ifstream in(log_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // The recorded button events, without the "ready" line.
    std::vector<std::string> button_events() const {
        std::vector<std::string> all = lines();
        if (!all.empty()) all.erase(all.begin());
        return all;
    }

private:
    fs::path log_;
    pid_t pid_ = -1;
};

class WineProgramTest : public RunningProgramTest {
protected:
    // Starts the program and then the target window, which covers the program's window.
    void start_with_target() {
        start_and_wait_for_window();
        start_target();
    }
    // Starts the target window and then the program, whose window comes up in front of it.
    void start_over_target() {
        start_target();
        if (!HasFatalFailure()) start_and_wait_for_window();
    }

    void start_target() {
        target_ = std::make_unique<WineTarget>(program_->folder());
        ASSERT_TRUE(wait_until([&] { return target_->ready(); }, 20s))
            << "the Win32 target window did not come up";
        ASSERT_TRUE(wait_until([&] { return user_->find_window("Pelmorand Wine target") != 0; }, 10s));
    }

    std::unique_ptr<WineTarget> target_;
};

TEST_F(WineProgramTest, AutorunCirclesTheXPointerAndAMoveByHandStopsItWithABell) {
    const Settings settings{.autorun_seconds = "4"};  // the mover is on by default
    given_settings(settings);
    start_with_target();
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 20s)) << "no autorun";
    ASSERT_TRUE(wait_until([&] { return bells_->count() >= 1; }, 5s)) << "the autorun is silent";
    // The session is kept awake while the run is on (SetThreadExecutionState, which logs it).
    EXPECT_TRUE(wait_until([&] { return program_->output().find(kKeptAwake) != std::string::npos; }, 5s))
        << "no keep-awake during the run";
    ASSERT_TRUE(wait_until([&] { return user_->pointer() != kRestingPlace; }, 10s))
        << "the mover did not move the X pointer";

    unsigned long max_idle_ms = 0;
    const std::vector<PointerSample> samples = sample_moving_pointer(*user_, 30, 2s, &max_idle_ms);
    ASSERT_GE(samples.size(), 30U) << "the X pointer hardly moved";
    const Spiral spiral = Spiral::for_screen(user_->screen_size());
    for (const PointerSample& sample : samples) {
        EXPECT_TRUE(spiral.on_circle(sample.at))
            << sample.at << " lies " << spiral.distance(sample.at) << " px from the centre";
    }
    std::cout << "longest X idle time during the run: " << max_idle_ms << " ms\n";
    EXPECT_LT(max_idle_ms, 200U) << "the X session looked idle during the run";

    // The user moves the pointer over the Wine window: the run stops with a bell and the main
    // window comes back.
    int step = 0;
    const bool restored = wait_until(
        [&] {
            user_->move_pointer(kRestingPlace.x + step++ % 7, kRestingPlace.y);
            return main_window().shown_normal();
        },
        10s, 100ms);
    EXPECT_TRUE(restored) << "moving the mouse did not stop the run";
    EXPECT_TRUE(wait_until([&] { return bells_->count() >= 2; }, 5s)) << "no bell at the stop";
    EXPECT_TRUE(wait_until([&] { return program_->output().find(kAwakeGivenBack) != std::string::npos; }, 5s))
        << "the keep-awake was not given back at the stop";
    // RUN saved the settings it had read: the same bytes the Linux program writes.
    EXPECT_EQ(program_->read_file("surf.ini"), surf_ini_bytes(settings));
}

TEST_F(WineProgramTest, AClickCycleClicksTheWin32WindowAtBothPositions) {
    const Point first{300, 250};
    const Point second{520, 410};
    // No mover: the pointer stays where a click put it.
    given_settings({.positions = {{0, first}, {1, second}},
                    .breaks = {{0, 1}, {1, 1}},
                    .mover_enabled = false,
                    .clicks_enabled = true,
                    .autorun_seconds = "3"});
    start_with_target();
    ASSERT_TRUE(wait_until([&] { return target_->button_events().size() >= 4; }, 25s))
        << "the target received " << target_->button_events().size() << " button events";
    const std::vector<std::string> events = target_->button_events();
    auto event = [](const char* what, Point at) {
        std::ostringstream line;
        line << what << ' ' << at.x << ' ' << at.y;
        return line.str();
    };
    EXPECT_EQ(events[0], event("press", first));
    EXPECT_EQ(events[1], event("release", first));
    EXPECT_EQ(events[2], event("press", second));
    EXPECT_EQ(events[3], event("release", second));
}

TEST_F(WineProgramTest, AHeldEnterWhileTheInfoWindowHasTheFocusCapturesThePointedSpotExactly) {
    constexpr int kSlot = 3;  // "Position 4"
    // Over the target window, clear of the main window and the info window, both centred.
    constexpr Point kSpot{137, 701};
    // The info window comes with the capture; no autorun while the user works.
    Settings settings{.autorun_disabled = true};
    given_settings(settings);
    ASSERT_NO_FATAL_FAILURE(start_over_target());
    const WindowInfo window = main_window();

    ASSERT_TRUE(start_capture(kSlot));
    ASSERT_TRUE(window_settles(kInfoTitle)) << "no info window at the capture";
    // The user clicks on the info window's text, which gives it the keyboard focus.
    const layout::InfoWindowLayout& info = layout::kInfoWindow;
    click_at(layout_centre(user_->window_info(kInfoTitle), info.client_width, info.client_height,
                           info.steps));
    ASSERT_TRUE(wait_until([&] { return user_->has_focus(user_->find_window(kInfoTitle)); }, 5s))
        << "a click on the info window did not give it the focus";
    ASSERT_TRUE(capture_at(kSpot, window));
    expect_bells(1, "one beep at the capture");

    // The info window stays until it is closed, and may stand in front of the indicators.
    user_->close_window(user_->find_window(kInfoTitle));
    ASSERT_TRUE(wait_until([&] { return !user_->window_info(kInfoTitle).viewable; }, 10s))
        << "the info window did not close";
    expect_indicators(kSlot);

    ASSERT_TRUE(choose_from_program_menu(layout::Command::SaveOptions));
    settings.positions[kSlot] = kSpot;
    EXPECT_TRUE(settings_saved_as(surf_ini_bytes(settings))) << "after Save options";
}

}  // namespace
}  // namespace pelmorand::e2e
