// The Win32 Preferences window over its model, under Wine here: built from the layout table,
// showing the preferences in force; the day boxes and times follow the working-hours box; OK keeps
// what the window shows and closes it, or says why not and stays open; Cancel keeps nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/win32/wide_text.h"
#include "ui/preferences_window_layout.h"
#include "ui/win32/preferences_window_win32.h"

namespace pelmorand {
namespace {

using layout::Role;

// The desktop's record of the start at login, in memory.
class RecordedLoginStart final : public LoginStart {
public:
    bool enabled() const override { return on; }
    bool set_enabled(bool enabled, std::string&) override {
        on = enabled;
        ++changes;
        return true;
    }
    bool on = false;
    int changes = 0;
};

class Win32PreferencesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<Win32PreferencesWindow>(std::make_unique<PreferencesWindowModel>(
            Preferences{}, login, [this](const Preferences& chosen, std::string&) {
                saved = chosen;
                return true;
            }));
        ASSERT_TRUE(window->show()) << "no Preferences window";
    }

    HWND control(Role role, int index = -1) {
        const auto table = layout::preferences_window_controls();
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].role == role && table[i].index == index) {
                return ::GetDlgItem(
                    window->handle(),
                    role == Role::OkButton ? IDOK
                    : role == Role::CancelButton
                        ? IDCANCEL
                        : Win32PreferencesWindow::kFirstControlId + static_cast<int>(i));
            }
        }
        return nullptr;
    }
    bool checked(Role role, int index = -1) {
        return ::SendMessageW(control(role, index), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    std::string text(Role role) { return to_utf8(win32::window_text(control(role))); }
    // A click on a button, as the button reports it to the window.
    void click(Role role, int index = -1) {
        const HWND button = control(role, index);
        ::SendMessageW(window->handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
    }
    void type(Role role, const char* typed) {
        ::SetWindowTextW(control(role), to_wide(typed).c_str());  // the box reports EN_CHANGE
    }

    RecordedLoginStart login;
    std::optional<Preferences> saved;
    std::unique_ptr<Win32PreferencesWindow> window;
};

TEST_F(Win32PreferencesWindowTest, EveryControlOfTheTableShowsThePreferencesInForce) {
    for (const layout::ControlLayout& placed : layout::preferences_window_controls()) {
        if (placed.role == Role::Decoration) continue;
        EXPECT_NE(control(placed.role, placed.index), nullptr) << placed.name << placed.index;
    }
    EXPECT_TRUE(checked(Role::KeepAwake));
    EXPECT_TRUE(checked(Role::StopOnLock));
    EXPECT_FALSE(checked(Role::WorkingHours));
    EXPECT_TRUE(checked(Role::WorkingDay, 0)) << "Monday";
    EXPECT_FALSE(checked(Role::WorkingDay, 6)) << "Sunday";
    EXPECT_EQ(text(Role::WorkingFrom), "08:00");
    EXPECT_EQ(text(Role::WorkingTo), "18:00");
    EXPECT_TRUE(checked(Role::TrayIcon));
    EXPECT_FALSE(checked(Role::StartAtLogin));
    EXPECT_EQ(text(Role::PreferencesProblem), "");
}

TEST_F(Win32PreferencesWindowTest, TheDaysAndTimesFollowTheWorkingHoursBox) {
    EXPECT_FALSE(::IsWindowEnabled(control(Role::WorkingDay, 2)));
    EXPECT_FALSE(::IsWindowEnabled(control(Role::WorkingFrom)));
    click(Role::WorkingHours);
    EXPECT_TRUE(checked(Role::WorkingHours));
    EXPECT_TRUE(::IsWindowEnabled(control(Role::WorkingDay, 2)));
    EXPECT_TRUE(::IsWindowEnabled(control(Role::WorkingTo)));
    click(Role::WorkingHours);
    EXPECT_FALSE(::IsWindowEnabled(control(Role::WorkingTo)));
}

TEST_F(Win32PreferencesWindowTest, OkKeepsWhatTheWindowShowsAndCloses) {
    click(Role::KeepAwake);
    click(Role::WorkingHours);
    click(Role::WorkingDay, 5);  // Saturday
    type(Role::WorkingFrom, "22:00");
    type(Role::WorkingTo, "06:30");
    click(Role::StartAtLogin);
    click(Role::OkButton);
    ASSERT_TRUE(saved.has_value()) << "OK saved nothing";
    EXPECT_FALSE(saved->keep_awake);
    EXPECT_TRUE(saved->working_hours.enabled);
    EXPECT_TRUE(saved->working_hours.days[5]);
    EXPECT_EQ(saved->working_hours.from_minute, 22 * 60);
    EXPECT_EQ(saved->working_hours.to_minute, 6 * 60 + 30);
    EXPECT_TRUE(login.on);
    EXPECT_FALSE(window->open()) << "OK left the window open";
}

TEST_F(Win32PreferencesWindowTest, ATimeThatDoesNotReadKeepsTheWindowOpenAndSavesNothing) {
    click(Role::WorkingHours);
    type(Role::WorkingTo, "25:00");
    click(Role::OkButton);
    EXPECT_FALSE(saved.has_value());
    EXPECT_TRUE(window->open());
    EXPECT_NE(text(Role::PreferencesProblem).find("\"25:00\""), std::string::npos)
        << text(Role::PreferencesProblem);
    type(Role::WorkingTo, "17:00");
    click(Role::OkButton);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->working_hours.to_minute, 17 * 60);
}

TEST_F(Win32PreferencesWindowTest, CancelAndTheCloseBoxKeepNothing) {
    click(Role::StartAtLogin);
    click(Role::TrayIcon);
    click(Role::CancelButton);
    EXPECT_FALSE(window->open());
    EXPECT_FALSE(saved.has_value());
    EXPECT_EQ(login.changes, 0);

    SetUp();
    click(Role::KeepAwake);
    ::SendMessageW(window->handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(window->open());
    EXPECT_FALSE(saved.has_value());
}

}  // namespace
}  // namespace pelmorand
