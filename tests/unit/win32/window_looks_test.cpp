// The Win32 windows as a screen reader, the keyboard and another DPI meet them, under Wine here:
// every text box has its label just before it among its siblings (Windows names an edit box after
// that static text) while the Tab key keeps its order; the position indicators say their state
// in their text; the arrow keys stay among the list-source options; the Preferences, info and
// help windows lay themselves out again at the DPI WM_DPICHANGED gives; a window never stands
// with its caption off the work area.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/recording_windows.h"
#include "ui/main_window_model.h"
#include "ui/preferences_window_layout.h"
#include "ui/win32/main_window_win32.h"
#include "ui/win32/preferences_window_win32.h"
#include "ui/win32/secondary_windows_win32.h"

namespace pelmorand {
namespace {

using layout::Kind;
using layout::Role;

constexpr WPARAM kDpiChangedTo168 = MAKEWPARAM(168, 168);
constexpr UINT kDpiChanged = 0x02E0;

std::string text_of(HWND window) {
    return window ? to_utf8(win32::window_text(window)) : "(none)";
}

std::string class_of(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return to_utf8(name);
}

// Whether `control` stands at `where` (at `dpi`) in its parent's client area.
bool placed_at(HWND control, const layout::TwipsRect& where, UINT dpi) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    const RECT wanted = win32::Twips(dpi).rect(where);
    return r.left == wanted.left && r.top == wanted.top && r.right == wanted.right &&
           r.bottom == wanted.bottom;
}

class MainWindowAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.start_up();
        ASSERT_TRUE(window.create(::GetModuleHandleW(nullptr))) << "no main window";
        window.sync();
    }
    // The control of the main window made from `placed`, found by its text or place.
    HWND control(Role role, int index = -1) {
        const auto table = layout::main_window_controls();
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].role == role && table[i].index == index) {
                return ::GetDlgItem(window.handle(), 1000 + static_cast<int>(i));
            }
        }
        return nullptr;
    }
    HWND control(const layout::ControlLayout& placed) {
        const auto table = layout::main_window_controls();
        for (size_t i = 0; i < table.size(); ++i) {
            if (&table[i] == &placed)
                return ::GetDlgItem(window.handle(), 1000 + static_cast<int>(i));
        }
        return nullptr;
    }

    testing::FakeDesktop desktop;
    testing::RecordingWindows windows;
    MainWindowModel model{desktop, windows};
    Win32MainWindow window{model};
};

TEST_F(MainWindowAccessTest, EveryTextBoxHasItsLabelJustBeforeItAmongItsSiblings) {
    int boxes = 0;
    for (const layout::ControlLayout& placed : layout::main_window_controls()) {
        if (placed.kind != Kind::TextBox) continue;
        ++boxes;
        const layout::ControlLayout* label = layout::main_window_label_of(placed);
        ASSERT_NE(label, nullptr) << layout::object_name(placed) << " has no label";
        const HWND before = ::GetWindow(control(placed), GW_HWNDPREV);
        EXPECT_EQ(class_of(before), "Static") << layout::object_name(placed);
        EXPECT_EQ(text_of(before), label->caption) << layout::object_name(placed);
    }
    EXPECT_EQ(boxes, 10);
}

// The Tab key visits the tab stops in their order among the siblings. (An option button is a tab
// stop while it is chosen: the button control moves WS_TABSTOP to the checked one.)
TEST_F(MainWindowAccessTest, TheTabStopsKeepTheirOrder) {
    const auto order = layout::main_window_tab_order();
    std::vector<std::string> visited;
    for (HWND at = ::GetWindow(window.handle(), GW_CHILD); at != nullptr;
         at = ::GetWindow(at, GW_HWNDNEXT)) {
        for (const layout::ControlLayout* placed : order) {
            if (control(*placed) == at) visited.push_back(layout::object_name(*placed));
        }
    }
    std::vector<std::string> expected;
    for (const layout::ControlLayout* placed : order) {
        expected.push_back(layout::object_name(*placed));
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(MainWindowAccessTest, EachIndicatorSaysInItsTextWhetherItsPositionIsSet) {
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(text_of(control(Role::PositionIndicator, slot)),
                  "Position " + std::to_string(slot + 1) + ": not set");
    }
    // A capture of position 3: Enter while the capture waits.
    model.start_capture(2);
    desktop.enter_states.push_back(testing::kFreshPress);
    model.on_capture_poll();
    window.sync();
    ASSERT_EQ(model.state().click_active[2], 1);
    EXPECT_EQ(text_of(control(Role::PositionIndicator, 2)), "Position 3: set");
    EXPECT_EQ(text_of(control(Role::PositionIndicator, 1)), "Position 2: not set");
    // Just before its position's button, so that a screen reader meets it there.
    EXPECT_EQ(::GetWindow(control(Role::PositionButton, 2), GW_HWNDPREV),
              control(Role::PositionIndicator, 2));
}

TEST_F(MainWindowAccessTest, TheArrowKeysStayAmongTheListSourceOptions) {
    window.show_centred();
    const std::vector<HWND> group{control(Role::HtmlListOption), control(Role::TextListOption),
                                  control(Role::DefaultListOption), control(Role::DisabledOption)};
    const auto press = [&](WPARAM key) {
        MSG message{::GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
        if (!::IsDialogMessageW(window.handle(), &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    };
    ::SetFocus(group[0]);
    ASSERT_EQ(::GetFocus(), group[0]);
    for (size_t step = 1; step <= group.size(); ++step) {
        press(step % 2 ? VK_DOWN : VK_RIGHT);
        EXPECT_EQ(::GetFocus(), group[step % group.size()])
            << "down " << step << ": " << text_of(::GetFocus());
    }
    for (size_t step = 1; step <= group.size(); ++step) {
        press(step % 2 ? VK_UP : VK_LEFT);
        EXPECT_EQ(::GetFocus(), group[(group.size() - step) % group.size()])
            << "up " << step << ": " << text_of(::GetFocus());
    }
}

struct DpiCase {
    const char* name;
    std::function<HWND()> open;  // the window, open
    const wchar_t* control_class;
    layout::TwipsRect where;  // where that class's first control lies
};

TEST(SmallWindowsDpiTest, PreferencesInfoAndHelpFollowADpiChange) {
    class NoLoginStart final : public LoginStart {
    public:
        bool enabled() const override { return false; }
        bool set_enabled(bool, std::string&) override { return true; }
    } login;
    Win32PreferencesWindow preferences(std::make_unique<PreferencesWindowModel>(
        Preferences{}, login, [](const Preferences&, std::string&) { return true; }));
    RunState state;
    Win32InfoWindow info(state);
    Win32HelpWindow help;
    const DpiCase cases[] = {
        {"Preferences", [&] { return preferences.show() ? preferences.handle() : nullptr; },
         L"Button", layout::preferences_window_control(Role::KeepAwake).rect},
        {"info", [&] { return info.show() ? info.handle() : nullptr; }, L"Button",
         layout::kInfoWindow.dont_show_again},
        {"help", [&] { return help.show("C:\\") ? help.handle() : nullptr; }, L"ListBox",
         layout::kHelpWindow.lines},
    };
    for (const DpiCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND window = c.open();
        ASSERT_NE(window, nullptr);
        const HWND first = ::FindWindowExW(window, nullptr, c.control_class, nullptr);
        ASSERT_NE(first, nullptr);
        const UINT dpi = win32::window_dpi(window);
        EXPECT_TRUE(placed_at(first, c.where, dpi));
        const auto font_height = [&] {
            LOGFONTW font{};
            ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(first, WM_GETFONT, 0, 0)),
                         sizeof font, &font);
            return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
        };
        const LONG height_before = font_height();
        RECT outer{};
        ::GetWindowRect(window, &outer);
        RECT suggested{outer.left, outer.top, outer.left + (outer.right - outer.left) * 7 / 4,
                       outer.top + (outer.bottom - outer.top) * 7 / 4};
        ::SendMessageW(window, kDpiChanged, kDpiChangedTo168, reinterpret_cast<LPARAM>(&suggested));
        EXPECT_TRUE(placed_at(first, c.where, 168)) << "not laid out again at 168 dpi";
        EXPECT_GT(font_height(), height_before * 3 / 2) << "the font stayed at " << dpi << " dpi";
        RECT client{};
        ::GetClientRect(window, &client);
        EXPECT_GT(client.right, (outer.right - outer.left) * 3 / 2) << "the window kept its size";
    }
}

TEST(WorkAreaTest, AWindowStandsWithinTheWorkAreaAndItsCaptionNeverAboveIt) {
    const RECT area{0, 0, 1920, 1040};  // 1080 lines less a task bar
    struct Case {
        const char* name;
        POINT wanted;
        SIZE outer;
        POINT expected;
    };
    const Case cases[] = {
        {"inside stays", {100, 200}, {600, 500}, {100, 200}},
        {"taller than the area starts at its top", {700, -20}, {600, 1100}, {700, 0}},
        {"above the area comes down", {700, -300}, {600, 800}, {700, 0}},
        {"below the area comes up", {700, 900}, {600, 800}, {700, 240}},
        {"left of the area comes in", {-400, 100}, {600, 800}, {0, 100}},
        {"right of the area comes in", {1800, 100}, {600, 800}, {1320, 100}},
        {"wider than the area starts at its left", {-50, 100}, {2000, 800}, {0, 100}},
    };
    for (const Case& c : cases) {
        const POINT at = win32::fit_in_work_area(c.wanted, c.outer, area);
        EXPECT_EQ(at.x, c.expected.x) << c.name;
        EXPECT_EQ(at.y, c.expected.y) << c.name;
    }
    // A work area beside the primary monitor: its own top-left corner counts.
    const POINT at = win32::fit_in_work_area({1900, -100}, {600, 1300}, RECT{1920, 0, 3840, 1160});
    EXPECT_EQ(at.x, 1920);
    EXPECT_EQ(at.y, 0);
}

}  // namespace
}  // namespace pelmorand
