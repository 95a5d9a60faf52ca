// The tray icon on a desktop with a tray: the program's item registers with the desktop's
// StatusNotifierWatcher (a stand-in of the test suite on a private session bus), its tooltip is
// the status line and follows the state, its menu starts and stops a run, opens the Preferences
// and quits, and a click on it shows the window. Where there is no tray, or the preference is off,
// no item appears and the program works as ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/session_bus.h"
#include "tests/e2e/support/wait.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// The text of a reply of one string, "('autorun in 5 s',)"; "" for any other reply.
std::string reply_text(const std::optional<std::string>& reply) {
    if (!reply || reply->size() < 5 || !reply->starts_with("('") || !reply->ends_with("',)")) {
        return "";
    }
    return reply->substr(2, reply->size() - 5);
}

class TrayIconTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        bus_ = std::make_unique<PrivateSessionBus>();
        // A long autorun wait, so only the test starts a run.
        given_settings({.autorun_seconds = "600"});
    }

    void given_a_tray() {
        tray_ = std::make_unique<StandInService>(
            *bus_, stand_in_script("status_notifier_watcher.py"), kWatcher);
    }

    void start_on_the_bus() {
        ProgramUnderTest::Launch launch;
        launch.extra_environment = {bus_->environment_entry()};
        program_->start(launch);
        ASSERT_TRUE(window_settles(kMainWindowTitle));
    }

    std::optional<std::string> ask_tray(const std::string& method,
                                        const std::vector<std::string>& arguments = {}) {
        return bus_->call(kWatcher, "/StatusNotifierWatcher", "org.pelmorand.TestTray." + method,
                          arguments);
    }

    std::string tooltip() { return reply_text(ask_tray("ToolTip")); }

    // The item the program registered, "service/path"; "" while none has.
    std::string registered_item() {
        const std::optional<std::string> items = ask_tray("Items");
        if (!items || items->find('\'') == std::string::npos) {
            return "";
        }
        const size_t start = items->find('\'') + 1;
        return items->substr(start, items->find('\'', start) - start);
    }

    AssertionResult tooltip_becomes(const std::function<bool(const std::string&)>& wanted,
                                    const std::string& what) {
        std::string last;
        if (wait_until([&] { return wanted(last = tooltip()); }, 10s, 100ms)) {
            return AssertionSuccess();
        }
        return AssertionFailure() << "the tooltip did not come to say " << what << "; it says \""
                                  << last << "\"";
    }

    AssertionResult click_in_tray_menu(const std::string& label) {
        if (ask_tray("ClickMenuEntry", {label}) != "(true,)") {
            return AssertionFailure() << "the tray menu offers no \"" << label
                                      << "\" now: " << ask_tray("MenuLabels").value_or("no menu");
        }
        return AssertionSuccess();
    }

    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<StandInService> tray_;
};

TEST_F(TrayIconTest, TheItemShowsTheStatusLineAndItsMenuRunsAndStops) {
    given_a_tray();
    start_on_the_bus();
    ASSERT_TRUE(wait_until([&] { return !registered_item().empty(); }, 10s, 100ms))
        << "no item registered with the tray";

    // Before a run: the autorun counts down, by the second.
    std::string first;
    ASSERT_TRUE(tooltip_becomes(
        [&](const std::string& t) { return t.starts_with("autorun in ") && !(first = t).empty(); },
        "\"autorun in N s\""));
    EXPECT_TRUE(tooltip_becomes(
        [&](const std::string& t) { return t.starts_with("autorun in ") && t != first; },
        "a later \"autorun in N s\" than \"" + first + "\""));
    EXPECT_EQ(ask_tray("MenuLabels"), "(['Run now', 'Show window', 'Preferences…', 'Quit'],)");

    // Run now starts a run as RUN does: the window goes away and the tooltip says since when.
    ASSERT_TRUE(click_in_tray_menu("Run now"));
    EXPECT_TRUE(main_window_minimises());
    EXPECT_TRUE(
        tooltip_becomes([](const std::string& t) { return t.starts_with("running since "); },
                        "\"running since HH:MM:SS\""));
    EXPECT_EQ(ask_tray("MenuLabels"), "(['Stop', 'Show window', 'Preferences…', 'Quit'],)");

    // Stop ends it; the autorun counts down again.
    ASSERT_TRUE(click_in_tray_menu("Stop"));
    EXPECT_TRUE(tooltip_becomes([](const std::string& t) { return t.starts_with("autorun in "); },
                                "\"autorun in N s\""));
}

TEST_F(TrayIconTest, AClickShowsTheWindowAndTheMenuOpensPreferencesAndQuits) {
    given_a_tray();
    start_on_the_bus();
    ASSERT_TRUE(wait_until([&] { return !registered_item().empty(); }, 10s, 100ms));
    const std::string item = registered_item();
    const size_t slash = item.find('/');

    ASSERT_TRUE(click_in_tray_menu("Run now"));
    ASSERT_TRUE(main_window_minimises());
    // A click on the icon (the tray calls the item's Activate) brings the window back.
    ASSERT_TRUE(bus_->call(item.substr(0, slash), item.substr(slash),
                           "org.kde.StatusNotifierItem.Activate", {"0", "0"}));
    EXPECT_TRUE(wait_until([&] { return main_window().shown_normal(); }, 10s))
        << "the window did not come back";

    ASSERT_TRUE(click_in_tray_menu("Preferences…"));
    EXPECT_TRUE(wait_until([&] { return user_->window_info("Preferences").shown_normal(); }, 10s))
        << "no Preferences window";

    ASSERT_TRUE(click_in_tray_menu("Quit"));
    EXPECT_TRUE(wait_until([&] { return !program_->running(); }, 10s)) << "the program goes on";
}

// Without a tray, or with the tray icon switched off, no item ever registers; the window is as
// it always was.
TEST_F(TrayIconTest, NoTrayOrThePreferenceOffMeansNoItem) {
    struct Case {
        const char* name;
        bool tray;
        const char* preferences;
    };
    const Case cases[] = {
        {"the desktop has no tray", false, ""},
        {"the tray icon is switched off", true, "tray_icon=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tray) {
            given_a_tray();
        }
        program_->write_file("pelmorand.ini", c.preferences);
        start_on_the_bus();
        EXPECT_FALSE(wait_until(
            [&] {
                const std::vector<std::string> names = bus_->names();
                return std::any_of(names.begin(), names.end(),
                                   [](const std::string& n) {
                                       return n.starts_with("org.kde.StatusNotifierItem");
                                   }) ||
                       !registered_item().empty();
            },
            3s, 200ms))
            << "an item appeared";
        program_->stop();
        tray_.reset();
        ASSERT_TRUE(wait_until([&] { return user_->find_window(kMainWindowTitle) == 0; }, 10s));
    }
}

}  // namespace
}  // namespace pelmorand::e2e
