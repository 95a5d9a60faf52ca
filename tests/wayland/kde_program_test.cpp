// The real program as a native Wayland client on a headless KDE Plasma 6 session (KWin with the
// real desktop portal and its KDE backend): the program's window, messages and controls and the
// portal's "Remote Control" window are read and pressed through the accessibility tree, and the
// user's keyboard comes through a remote-desktop session of the portal. Run them inside the
// session: scripts/with-kde-session.sh --release sid ctest --test-dir build-sid -L kde
#include <glob.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/settings_given.h"
#include "tests/wayland/support/accessibility.h"
#include "tests/wayland/support/gnome_robot.h"
#include "tests/wayland/support/portal_client.h"
#include "tests/wayland/support/portal_dialog.h"
#include "tests/wayland/support/program_accessibility.h"
#include "ui/window_layout.h"

namespace pelmorand::wayland_e2e {
namespace {

using namespace std::chrono_literals;
using e2e::Settings;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool in_kde_session() {
    return env("PELMORAND_KDE_SESSION") == "1" && !env("WAYLAND_DISPLAY").empty();
}

// Whether the machine has a GPU render device: without one headless KWin composites with
// QPainter and refuses every screen stream, so the portal cannot start a run's session.
bool has_render_device() {
    glob_t found{};
    const bool any = ::glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

class ProgramOnKdeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(in_kde_session())
            << "run inside the headless KDE session: scripts/with-kde-session.sh ctest -L kde";
        ASSERT_FALSE(e2e::ProgramUnderTest::built_program().empty()) << "this build has no program";
        switch_accessibility_on();
        a11y_ = std::make_unique<AccessibleTree>();
        // The portal keeps its window up after the program that asked has ended: the user
        // closes one an earlier case left.
        if (portal_dialog_shows()) {
            ASSERT_TRUE(answer_portal_dialog(*a11y_, kde_names(), false, 5s));
            ASSERT_TRUE(wait_until([&] { return !portal_dialog_shows(); }, 10s, 200ms));
        }
        program_ = std::make_unique<e2e::ProgramUnderTest>();
    }

    void given_settings(const Settings& settings) {
        program_->write_file("surf.ini", e2e::surf_ini_bytes(settings));
    }

    void start_and_wait_for_window() {
        e2e::ProgramUnderTest::Launch launch;
        launch.display = "";  // no X display: a Wayland client only
        launch.extra_environment = {
            "XDG_RUNTIME_DIR=" + env("XDG_RUNTIME_DIR"),
            "WAYLAND_DISPLAY=" + env("WAYLAND_DISPLAY"),
            "DBUS_SESSION_BUS_ADDRESS=" + env("DBUS_SESSION_BUS_ADDRESS"),
            "XDG_SESSION_TYPE=wayland",
            "XDG_CURRENT_DESKTOP=KDE",
            "QT_QPA_PLATFORM=wayland",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
            // Which idle notification the compositor gave, in the program's output.
            "QT_LOGGING_RULES=pelmorand.wayland.info=true",
        };
        program_->start(launch);
        ASSERT_TRUE(main_window_appears()) << program_->output();
    }

    // The main window, by its title, among the program's windows.
    AssertionResult main_window_appears(std::chrono::milliseconds within = 30s) {
        const bool shows = wait_until(
            [&] {
                const auto app = program_application(*a11y_);
                return app && a11y_->find(*app, "frame", e2e::kMainWindowTitle, 1).has_value();
            },
            within, 200ms);
        return shows ? AssertionSuccess()
                     : AssertionFailure() << "no main window in the accessibility tree";
    }

    AssertionResult press_control(layout::Role role, int index = -1) {
        return press_program_accessible(*a11y_, "push button",
                                        layout::main_window_control(role, index).caption, "button");
    }

    // Waits for a message of the program and returns its texts.
    std::optional<std::string> wait_for_program_message(std::chrono::milliseconds within) {
        std::optional<std::vector<std::string>> message;
        // A message box comes into the tree before its text: wait for the text.
        if (!wait_until([&] { return (message = program_message(*a11y_)) && message->size() >= 3; },
                        within, 100ms)) {
            return std::nullopt;
        }
        return joined(*message);
    }

    // Whether the portal's "Remote Control" window is up.
    bool portal_dialog_shows() {
        const auto portal = a11y_->application(kde_names().application);
        return portal &&
               !a11y_->find_all(*portal, {"push button", "button"}, kde_names().accept).empty();
    }

    static PortalDialogNames kde_names() { return *portal_dialog_names("KDE"); }

    // Presses RUN, acknowledges the program's one-time message (returned) and waits for the
    // portal's window.
    AssertionResult press_run_until_the_dialog(std::string* told) {
        if (AssertionResult pressed = press_control(layout::Role::RunButton); !pressed) {
            return pressed;
        }
        const std::optional<std::string> message = wait_for_program_message(20s);
        if (!message) {
            return AssertionFailure() << "no message before the desktop's dialog";
        }
        *told = *message;
        if (AssertionResult acknowledged = acknowledge_program_message(*a11y_); !acknowledged) {
            return acknowledged;
        }
        if (!wait_until([&] { return portal_dialog_shows(); }, 30s, 200ms)) {
            return AssertionFailure() << "no \"Remote Control\" window of the portal";
        }
        return AssertionSuccess();
    }

    std::unique_ptr<AccessibleTree> a11y_;
    std::unique_ptr<e2e::ProgramUnderTest> program_;
};

TEST_F(ProgramOnKdeTest, TheMainWindowAppearsAsANativeWaylandClient) {
    given_settings({.autorun_disabled = true});
    start_and_wait_for_window();
    EXPECT_FALSE(wait_until([&] { return !program_->running(); }, 2s)) << program_->output();
    EXPECT_EQ(program_->output().find("X11 session"), std::string::npos) << program_->output();
}

TEST_F(ProgramOnKdeTest, TheAutorunStartsFromTheIdleNotificationAndTellsKdesControlsFirst) {
    given_settings({.autorun_seconds = "2"});
    const auto started = std::chrono::steady_clock::now();
    start_and_wait_for_window();
    // Nobody touches a key or the pointer: the compositor's idle notification starts the
    // autorun, which first tells what the desktop's dialog will ask.
    const std::optional<std::string> told = wait_for_program_message(30s);
    ASSERT_TRUE(told) << "the autorun did not start\n" << program_->output();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_NE(told->find("\"Remote Control\""), std::string::npos) << *told;
    EXPECT_NE(told->find("\"Approve\""), std::string::npos) << *told;
    EXPECT_EQ(told->find("\"Share\""), std::string::npos) << "GNOME's words on KDE: " << *told;
    // KWin offers version 2: the notification that counts only input.
    EXPECT_NE(program_->output().find("(input only)"), std::string::npos) << program_->output();
    ASSERT_TRUE(acknowledge_program_message(*a11y_));
    EXPECT_TRUE(wait_until([&] { return portal_dialog_shows(); }, 30s, 200ms))
        << "the autorun's run did not ask the desktop";
}

TEST_F(ProgramOnKdeTest, ADeniedDialogGivesAMessageThatNamesKdesControls) {
    given_settings({.autorun_disabled = true});
    start_and_wait_for_window();
    std::string told;
    ASSERT_TRUE(press_run_until_the_dialog(&told));
    ASSERT_TRUE(answer_portal_dialog(*a11y_, kde_names(), false, 10s));
    const std::optional<std::string> message = wait_for_program_message(20s);
    ASSERT_TRUE(message) << "no message after Deny\n" << program_->output();
    std::cout << "the message:\n" << *message;
    EXPECT_NE(message->find("no run"), std::string::npos) << *message;
    EXPECT_NE(message->find("\"Approve\""), std::string::npos) << *message;
    EXPECT_EQ(message->find("Allow remote interaction"), std::string::npos) << *message;
    ASSERT_TRUE(acknowledge_program_message(*a11y_));
    EXPECT_FALSE(wait_until([&] { return !program_->running(); }, 2s)) << "the program ended";
}

TEST_F(ProgramOnKdeTest, AnApprovedDialogStartsTheRunWhereTheDesktopCanStreamItsScreen) {
    given_settings({.autorun_disabled = true});
    start_and_wait_for_window();
    std::string told;
    ASSERT_TRUE(press_run_until_the_dialog(&told));
    ASSERT_TRUE(answer_portal_dialog(*a11y_, kde_names(), true, 10s));
    ASSERT_TRUE(wait_until([&] { return !portal_dialog_shows(); }, 10s, 200ms))
        << "the dialog stayed after Approve";
    const std::optional<std::string> message = wait_for_program_message(10s);
    if (has_render_device()) {
        EXPECT_FALSE(message) << "the run did not start: " << *message;
    } else {
        // KWin without a render device refuses the screen stream: the program says why no run
        // began and stays usable.
        ASSERT_TRUE(message) << "no message although the desktop cannot stream its screen here";
        std::cout << "without a GPU render device:\n" << *message;
        EXPECT_NE(message->find("run"), std::string::npos) << *message;
        ASSERT_TRUE(acknowledge_program_message(*a11y_));
    }
    EXPECT_TRUE(program_->running()) << "the program ended";
}

TEST_F(ProgramOnKdeTest, ACaptureOnTheOverlayStoresWhereThePointerIs) {
    given_settings({.autorun_disabled = true, .info_window_hidden = true});
    start_and_wait_for_window();
    // The user's hand: the portal's pointer and keyboard, without a screen stream.
    PortalRemoteDesktopClient hand;
    hand.begin(false);
    ASSERT_TRUE(answer_portal_dialog(*a11y_, kde_names(), true, 30s));
    ASSERT_TRUE(wait_until([&] { return hand.outcome().has_value(); }, 20s));
    ASSERT_EQ(hand.outcome()->response, 0U) << hand.outcome()->failure;

    const auto app = program_application(*a11y_);
    ASSERT_TRUE(app);
    // A window that has gone stays in the tree as one that does not show.
    const auto showing_windows = [&] {
        size_t showing = 0;
        for (const AccessibleTree::Node& window : a11y_->children(*app)) {
            showing += a11y_->has_state(window, AccessibleTree::State::Showing) ? 1 : 0;
        }
        return showing;
    };
    const size_t windows_before = showing_windows();
    ASSERT_TRUE(press_control(layout::Role::PositionButton, 0));
    ASSERT_TRUE(wait_until([&] { return showing_windows() > windows_before; }, 10s, 100ms))
        << "no overlay window came up";
    // The pointer comes over the overlay, then Enter takes its place.
    ASSERT_TRUE(wait_until([&] { return hand.move_pointer_by(40, 30); }, 5s, 200ms));
    ASSERT_TRUE(hand.tap_key(kKeyReturn));
    ASSERT_TRUE(wait_until([&] { return showing_windows() <= windows_before; }, 10s, 100ms))
        << "Enter on the overlay did not end the capture\n"
        << program_->output();
    ASSERT_TRUE(press_program_accessible(*a11y_, "menu item", "Save options", "menu entry"));
    // Slot 1's place is a pair of numbers on the monitor (1280 × 1024), not the unset 0, 0.
    const std::string unset =
        e2e::surf_ini_bytes({.autorun_disabled = true, .info_window_hidden = true});
    EXPECT_TRUE(wait_until(
        [&] {
            const auto saved = program_->read_file("surf.ini");
            return saved && *saved != unset && saved->size() > 0;
        },
        10s))
        << "no position stored: " << program_->read_file("surf.ini").value_or("(none)");
}

}  // namespace
}  // namespace pelmorand::wayland_e2e
