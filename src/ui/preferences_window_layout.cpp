#include "ui/preferences_window_layout.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace pelmorand::layout {
namespace {

constexpr Rgb kProblemColour{192, 0, 0};
constexpr int kLeft = 240;
constexpr int kIndent = 480;
constexpr int kFullWidth = kPreferencesClientWidth - 2 * kLeft;

ControlLayout control(Role role, Kind kind, const char* name, const char* caption, TwipsRect rect,
                      std::optional<Rgb> text_colour = std::nullopt) {
    return {role, -1, kind, name, caption, rect, nullptr, kControlFont, text_colour, nullptr, {}};
}

// A check box as wide as its caption: a click beside the caption does not reach it.
ControlLayout check(Role role, const char* name, const char* caption, int top, int width,
                    int left = kLeft, int index = -1) {
    ControlLayout box = control(role, Kind::CheckBox, name, caption, {left, top, width, 255});
    box.index = index;
    return box;
}

ControlLayout label(const char* name, const char* caption, TwipsRect rect) {
    return control(Role::Decoration, Kind::Label, name, caption, rect);
}

std::vector<ControlLayout> build_controls() {
    std::vector<ControlLayout> c;
    c.push_back(check(Role::KeepAwake, "keepAwakeCheck", "Keep the computer awake during a run",
                      240, 3615));
    c.push_back(check(Role::StopOnLock, "stopOnLockCheck", "End the run when the screen is locked",
                      600, 3615));
    c.push_back(check(Role::WorkingHours, "workingHoursCheck",
                      "Autorun only within working hours:", 960, 3375));
    static const std::array<const char*, 7> kDays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int day = 0; day < 7; ++day) {
        c.push_back(check(Role::WorkingDay, "workingDayBox", kDays[day], 1320, 660,
                          kIndent + 690 * day, day));
    }
    c.push_back(label("workingFromLabel", "from", {kIndent, 1740, 495, 255}));
    c.push_back(
        control(Role::WorkingFrom, Kind::TextBox, "workingFromEdit", "", {1020, 1695, 735, 315}));
    c.back().accessible_name = "Working hours from, HH:MM";
    c.push_back(label("workingToLabel", "to", {1920, 1740, 300, 255}));
    c.push_back(
        control(Role::WorkingTo, Kind::TextBox, "workingToEdit", "", {2280, 1695, 735, 315}));
    c.back().accessible_name = "Working hours to, HH:MM";
    c.push_back(label("workingTimeFormatLabel", "(HH:MM)", {3180, 1740, 1095, 255}));
    c.push_back(check(Role::TrayIcon, "trayIconCheck", "Show an icon in the tray", 2280, 2535));
    c.push_back(check(Role::StartAtLogin, "startAtLoginCheck", "Start when I log in", 2640, 2055));
    c.push_back(control(Role::PreferencesProblem, Kind::Label, "preferencesProblemLabel", "",
                        {kLeft, 3000, kFullWidth, 480}, kProblemColour));
    c.push_back(control(Role::OkButton, Kind::Button, "okButton", "OK", {2760, 3600, 1215, 375}));
    c.push_back(control(Role::CancelButton, Kind::Button, "cancelButton", "Cancel",
                        {4080, 3600, 1215, 375}));
    return c;
}

}  // namespace

std::span<const ControlLayout> preferences_window_controls() {
    static const std::vector<ControlLayout> controls = build_controls();
    return controls;
}

const ControlLayout& preferences_window_control(Role role, int index) {
    for (const ControlLayout& control : preferences_window_controls()) {
        if (control.role == role && control.index == index) {
            return control;
        }
    }
    throw std::out_of_range("no such control in the Preferences window's layout");
}

}  // namespace pelmorand::layout
