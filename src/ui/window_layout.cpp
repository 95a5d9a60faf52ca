#include "ui/window_layout.h"

#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmorand::layout {
namespace {

constexpr Rgb kHeadingColour{128, 64, 0};
constexpr Rgb kDisabledOptionColour{255, 0, 0};
constexpr FontStyle kHeadingFont{Face::Arial, 14.25, false};

// Top edge of the row of click position i, and of the row of the break after the cycle.
constexpr int row_top(int i) {
    return 3720 + 360 * i;
}
constexpr int kCycleBreakTop = 6000;

ControlLayout control(Role role, int index, Kind kind, const char* name, const char* caption,
                      TwipsRect rect, const char* tooltip = nullptr, FontStyle font = kControlFont,
                      std::optional<Rgb> text_colour = std::nullopt) {
    return {role, index, kind, name, caption, rect, tooltip, font, text_colour, nullptr, {}};
}

ControlLayout heading(const char* name, const char* caption, TwipsRect rect) {
    return {Role::Decoration, -1,           Kind::Heading,  name,    caption, rect,
            nullptr,          kHeadingFont, kHeadingColour, nullptr, {}};
}

ControlLayout label(const char* name, const char* caption, TwipsRect rect, int index = -1) {
    return control(Role::Decoration, index, Kind::Label, name, caption, rect);
}

// A control named by the label `label_name` before it and, for a screen reader, by
// `accessible_name`.
ControlLayout named(ControlLayout placed, const char* label_name, std::string accessible_name) {
    placed.label = label_name;
    placed.accessible_name = std::move(accessible_name);
    return placed;
}

std::string break_name(int box) {
    return box < 6 ? "Break after position " + std::to_string(box + 1) + ", seconds"
                   : "Break after the click cycle, minutes";
}

// The number of controls below, so that the table is made in one allocation (growing it step by
// step also makes GCC 14 see writes past the first small allocations, -Wstringop-overflow).
constexpr std::size_t kControlCount = 13 + 2 + 2 + 6 * 6 + 3 + 5;

std::vector<ControlLayout> build_controls() {
    std::vector<ControlLayout> c;
    c.reserve(kControlCount);
    // Surfing.
    c.push_back(heading("surfingHeading", "Pagewisp", {240, 120, 1575, 375}));
    c.push_back(control(Role::HtmlListOption, -1, Kind::Option, "htmlListOption", "HTML- list",
                        {240, 600, 1455, 195}, "examle: Bookmark.htm (Netscape)"));
    c.push_back(control(Role::TextListOption, -1, Kind::Option, "textListOption", "TEXT - list",
                        {240, 960, 1455, 195}, "Textfile - listed links"));
    c.push_back(control(Role::DefaultListOption, -1, Kind::Option, "defaultListOption",
                        "defaultlinks.TXT", {240, 1320, 1575, 255},
                        "Pelmorand standard link-textfile"));
    c.push_back(control(Role::DisabledOption, -1, Kind::Option, "disabledOption", "disabled",
                        {240, 1680, 1215, 315}, nullptr, kControlFont, kDisabledOptionColour));
    c.push_back(control(Role::ConvertButton, -1, Kind::Button, "convertButton", "convert to txt",
                        {4680, 360, 1215, 255}));
    c.push_back(label("filePathLabel", "Filepath:", {2400, 480, 1455, 255}));
    c.push_back(named(
        control(Role::ListPath, -1, Kind::TextBox, "listPathEdit", "", {2400, 720, 2775, 315}),
        "filePathLabel", "Link list file path"));
    c.push_back(control(Role::ListFileButton, -1, Kind::Button, "listFileButton", "DIR",
                        {5280, 720, 615, 375}, nullptr, {Face::System, 9.75, true}));
    c.push_back(control(Role::LinksFoundCaption, -1, Kind::Label, "linksFoundLabel", " ",
                        {2400, 1080, 2895, 255}, nullptr, {Face::CourierNew, 9.75, false}));
    c.push_back(label("loadEveryLabel", "Load evry", {2880, 1560, 735, 255}));
    c.push_back(named(control(Role::LinkInterval, -1, Kind::TextBox, "linkIntervalEdit", "",
                              {3720, 1560, 495, 285}),
                      "loadEveryLabel", "Seconds between links"));
    c.push_back(label("linkIntervalUnitLabel", "seconds", {4320, 1560, 735, 255}));

    // Mouse mover.
    c.push_back(heading("moverHeading", "Mousemover", {240, 2400, 1815, 375}));
    c.push_back(named(control(Role::MoverEnabled, -1, Kind::CheckBox, "moverEnabledCheck",
                              "Enabled", {3000, 2400, 1695, 255}),
                      nullptr, "Mouse mover enabled"));

    // Mouse clicks.
    c.push_back(heading("clicksHeading", "Moseclicks", {240, 3240, 1575, 375}));
    c.push_back(named(control(Role::ClicksEnabled, -1, Kind::CheckBox, "clicksEnabledCheck",
                              "Enabled", {240, 3720, 1095, 195}),
                      nullptr, "Mouse clicks enabled"));
    static const std::array<const char*, 6> kPositionCaptions{
        "Position 1", "Position 2", "Position 3", "Position 4", "Position 5", "Position 6"};
    for (int i = 0; i < 6; ++i) {
        const int y = row_top(i);
        c.push_back(named(control(Role::PositionIndicator, i, Kind::Indicator, "positionIndicator",
                                  "", {1560, y, 255, 255}),
                          nullptr, kPositionCaptions[i]));
        c.push_back(control(Role::PositionButton, i, Kind::Button, "positionButton",
                            kPositionCaptions[i], {1920, y, 950, 255}));
        c.push_back(named(control(Role::UnsetPositionButton, i, Kind::Button, "unsetPositionButton",
                                  "DEL", {3000, y, 495, 255}),
                          nullptr, std::string("Delete ") + kPositionCaptions[i]));
        c.push_back(label("breakLabel", "Break", {3720, y, 495, 255}, i));
        c.push_back(
            named(control(Role::BreakText, i, Kind::TextBox, "breakEdit", "", {4200, y, 495, 285}),
                  "breakLabel", break_name(i)));
        c.push_back(label("breakUnitLabel", "sec", {4800, y, 495, 255}, i));
    }
    c.push_back(label("breakLabel", "Break", {3720, kCycleBreakTop, 495, 255}, 6));
    c.push_back(named(control(Role::BreakText, 6, Kind::TextBox, "breakEdit", "",
                              {4200, kCycleBreakTop, 495, 285}),
                      "breakLabel", break_name(6)));
    c.push_back(label("breakUnitLabel", "min", {4800, kCycleBreakTop, 495, 255}, 6));

    // Autorun and RUN.
    c.push_back(label("autorunAfterLabel", "Autorun  after", {600, 7080, 1095, 255}));
    c.push_back(named(control(Role::AutorunSeconds, -1, Kind::TextBox, "autorunSecondsEdit", "",
                              {1680, 7080, 495, 285}),
                      "autorunAfterLabel", "Seconds without a movement before the autorun"));
    c.push_back(label("autorunUnitLabel", "seconds", {2280, 7080, 735, 255}));
    c.push_back(control(Role::AutorunDisabled, -1, Kind::CheckBox, "autorunDisabledCheck",
                        "Autorun disabled", {600, 7560, 2175, 195}));
    c.push_back(control(Role::RunButton, -1, Kind::Button, "runButton", "RUN",
                        {4560, 7080, 1455, 615}, nullptr, {Face::Arial, 15.75, true}));
    if (c.size() != kControlCount) {
        throw std::logic_error("the main window's control count is out of date");
    }
    return c;
}

// The three separators, then the arrow from below the minutes break box round to the first
// break box: the cycle starts again after the break in minutes.
constexpr LineLayout kLines[] = {
    {120, 2160, 6120, 2160, 1},  {120, 3000, 6120, 3000, 1},  {120, 6840, 6120, 6840, 1},
    {4440, 6600, 4440, 6480, 3}, {4440, 6600, 5760, 6600, 3}, {5760, 3240, 5760, 6600, 3},
    {4440, 3240, 5760, 3240, 3}, {4440, 3480, 4440, 3240, 3}, {4320, 3360, 4440, 3480, 2},
    {4440, 3480, 4560, 3360, 2},
};

constexpr MenuItemLayout kProgramItems[] = {
    {Command::SaveOptions, "saveOptionsAction", "Save options", true},
    {Command::RestoreOptions, "restoreOptionsAction", "Restore options", true},
    {Command::Preferences, "preferencesAction", "Preferences\u2026", true},
    {Command::None, "menuRuleAction", "--------------", false},
    {Command::Exit, "exitAction", "Exit", true},
};
constexpr MenuItemLayout kHelpItems[] = {
    {Command::GermanHelp, "germanHelpAction", "deutsch", true},
    {Command::EnglishHelp, "englishHelpAction", "english", false},
};
constexpr MenuItemLayout kHomePageItem[] = {
    {Command::HomePage, "homePageAction", "", true},
};
constexpr MenuLayout kMenus[] = {
    {"programMenu", "Program", kProgramItems},
    {"helpMenu", "Help", kHelpItems},
    {nullptr, "", kHomePageItem},
};

}  // namespace

std::span<const ControlLayout> main_window_controls() {
    static const std::vector<ControlLayout> controls = build_controls();
    return controls;
}

const ControlLayout& main_window_control(Role role, int index) {
    for (const ControlLayout& control : main_window_controls()) {
        if (control.role == role && control.index == index) {
            return control;
        }
    }
    throw std::out_of_range("no such control in the main window's layout");
}

std::string object_name(const ControlLayout& control) {
    std::string name = control.name;
    if (control.index >= 0) {
        name += std::to_string(control.index);
    }
    return name;
}

std::span<const ControlLayout* const> main_window_tab_order() {
    static const std::vector<const ControlLayout*> order = [] {
        std::vector<const ControlLayout*> o;
        for (Role role : {Role::HtmlListOption, Role::TextListOption, Role::ListPath,
                          Role::AutorunSeconds, Role::DefaultListOption, Role::LinkInterval,
                          Role::DisabledOption, Role::MoverEnabled}) {
            o.push_back(&main_window_control(role));
        }
        for (int i = 0; i < 6; ++i) {
            o.push_back(&main_window_control(Role::PositionButton, i));
            o.push_back(&main_window_control(Role::UnsetPositionButton, i));
            o.push_back(&main_window_control(Role::BreakText, i));
        }
        o.push_back(&main_window_control(Role::BreakText, 6));
        for (Role role : {Role::ClicksEnabled, Role::AutorunDisabled, Role::RunButton,
                          Role::ListFileButton, Role::ConvertButton}) {
            o.push_back(&main_window_control(role));
        }
        return o;
    }();
    return order;
}

const ControlLayout* main_window_label_of(const ControlLayout& control) {
    if (control.label == nullptr) return nullptr;
    for (const ControlLayout& label : main_window_controls()) {
        if (label.kind == Kind::Label && label.index == control.index &&
            std::string_view(label.name) == control.label) {
            return &label;
        }
    }
    throw std::out_of_range("a control's label is not in the main window's layout");
}

std::string position_indicator_text(int slot, bool set) {
    return "Position " + std::to_string(slot + 1) + (set ? ": set" : ": not set");
}

std::span<const LineLayout> main_window_lines() {
    return kLines;
}

std::span<const MenuLayout> main_window_menus() {
    return kMenus;
}

}  // namespace pelmorand::layout
