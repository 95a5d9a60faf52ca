// Start at login, as the user sets it: the Preferences window from the Program menu, its box
// ticked and OK write the user's autostart entry, which runs this very program; unticked and OK
// remove it. The window reads the box from the entry, not from pelmorand.ini. An APPIMAGE passed
// on from another program is not taken for this program's image.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/wait.h"
#include "ui/preferences_window_layout.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using layout::Role;

class StartAtLoginTest : public RunningProgramTest {
protected:
    std::string entry() const {
        return program_->config_folder() + "/autostart/org.pelmorand.Pelmorand.desktop";
    }

    WindowInfo preferences_window() { return user_->window_info(layout::kPreferencesTitle); }

    void open_preferences() {
        ASSERT_TRUE(choose_from_program_menu(layout::Command::Preferences));
        ASSERT_TRUE(window_settles(layout::kPreferencesTitle));
    }

    void click_start_at_login() {
        ASSERT_TRUE(click_check_box(preferences_window(), layout::kPreferencesClientWidth,
                                    layout::kPreferencesClientHeight,
                                    layout::preferences_window_control(Role::StartAtLogin).rect));
    }

    void click_ok() {
        click_at(layout_centre(preferences_window(), layout::kPreferencesClientWidth,
                               layout::kPreferencesClientHeight,
                               layout::preferences_window_control(Role::OkButton).rect));
        ASSERT_TRUE(wait_until([&] { return !preferences_window().exists; }, 10s))
            << "OK did not close the Preferences window";
    }
};

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_F(StartAtLoginTest, TheBoxWritesAndRemovesTheAutostartEntry) {
    start_and_wait_for_window();
    open_preferences();
    click_start_at_login();
    click_ok();
    ASSERT_TRUE(fs::exists(entry())) << "no autostart entry";
    const std::string text = read_text(entry());
    const std::string program = fs::canonical(program_->program()).string();
    EXPECT_NE(text.find("\nExec=\"" + program + "\"\n"), std::string::npos) << text;
    // OK kept the preferences too; the start at login is not among them.
    const std::string preferences = program_->read_file("pelmorand.ini").value_or("");
    EXPECT_NE(preferences.find("tray_icon=1\n"), std::string::npos) << preferences;
    EXPECT_EQ(preferences.find("login"), std::string::npos) << preferences;

    // The window reads the entry back: the box shows ticked, and unticked it removes the entry.
    open_preferences();
    click_start_at_login();
    click_ok();
    EXPECT_FALSE(fs::exists(entry())) << "the autostart entry is still there";
}

// Started from a terminal that an AppImage started (it passes APPIMAGE and APPDIR on): the entry
// runs this program, not the other one's image.
TEST_F(StartAtLoginTest, AnInheritedAppImageIsNotWhatStartsAtLogin) {
    ProgramUnderTest::Launch launch;
    launch.extra_environment = {"APPIMAGE=/usr/bin/env", "APPDIR=/usr/lib"};
    program_->start(launch);
    ASSERT_TRUE(window_settles(kMainWindowTitle));
    open_preferences();
    click_start_at_login();
    click_ok();
    ASSERT_TRUE(fs::exists(entry())) << "no autostart entry";
    const std::string text = read_text(entry());
    const std::string program = fs::canonical(program_->program()).string();
    EXPECT_NE(text.find("\nExec=\"" + program + "\"\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace pelmorand::e2e
