#pragma once

#include <optional>
#include <span>
#include <string>

#include "engine/controls.h"

namespace pelmorand::layout {

// Window layouts are given in twips (1/1440 inch): each view turns them into pixels at the
// screen's DPI, so controls grow with the fonts on a screen set to a larger DPI.
struct TwipsRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The faces the windows were designed with; each view picks the nearest installed face.
enum class Face { MsSansSerif, System, Arial, CourierNew };

struct FontStyle {
    Face face = Face::MsSansSerif;
    double points = 8.25;
    bool bold = false;
};

// The font of every control without a font of its own.
inline constexpr FontStyle kControlFont{Face::MsSansSerif, 8.25, false};

enum class Kind { Heading, Label, Option, CheckBox, Button, TextBox, Indicator };

// What a control of the main window stands for; the view binds it to the model by this.
enum class Role {
    Decoration,           // a heading or a label that never changes
    HtmlListOption,       // "HTML- list"
    TextListOption,       // "TEXT - list"
    DefaultListOption,    // "defaultlinks.TXT"
    DisabledOption,       // "disabled"
    ConvertButton,        // "convert to txt"
    ListPath,             // the list file's path
    ListFileButton,       // "DIR"
    LinksFoundCaption,    // "Links found: n"
    LinkInterval,         // seconds between two links
    MoverEnabled,         // the mouse mover's "Enabled"
    ClicksEnabled,        // the mouse clicks' "Enabled"
    PositionIndicator,    // per slot: set or not
    PositionButton,       // per slot: "Position k"
    UnsetPositionButton,  // per slot: "DEL"
    BreakText,            // per break box
    AutorunSeconds,       // seconds without movement before the autorun
    AutorunDisabled,      // "Autorun disabled"
    RunButton,            // "RUN"

    // The Preferences window (preferences_window_layout.h).
    KeepAwake,           // keep the session awake during a run
    StopOnLock,          // a lock of the session ends the run
    WorkingHours,        // the autorun only within the working hours
    WorkingDay,          // per day, Monday first: a day of the working hours
    WorkingFrom,         // the working hours' start, HH:MM
    WorkingTo,           // their end, HH:MM
    TrayIcon,            // an icon in the tray
    StartAtLogin,        // the program starts when the user logs in
    PreferencesProblem,  // why OK did not close the window
    OkButton,            // keeps the preferences and closes the window
    CancelButton,        // closes the window, keeping nothing
};

struct ControlLayout {
    Role role = Role::Decoration;
    int index = -1;  // slot or break box, -1 for a single control
    Kind kind = Kind::Label;
    const char* name = "";  // object name; an indexed control gets its index appended
    const char* caption = "";
    TwipsRect rect;
    const char* tooltip = nullptr;
    FontStyle font = kControlFont;
    std::optional<Rgb> text_colour;
    // The label that names the control for a screen reader (its object name; an indexed label
    // has the control's index), nullptr when the control's caption names it. Windows names an
    // edit box after the static text just before it among its siblings.
    const char* label = nullptr;
    // What a screen reader calls the control where the visible text alone would not say what it
    // is ("Enabled" twice, seven "Break" boxes); empty: its caption or label.
    std::string accessible_name;
};

// The main window's client area, in twips; the menu bar comes on top of it.
inline constexpr int kClientWidth = 6255;
inline constexpr int kClientHeight = 7950;

// Every control of the main window, in the order they are created.
std::span<const ControlLayout> main_window_controls();
// The control with that role (and index); every role in the table is found.
const ControlLayout& main_window_control(Role role, int index = -1);
// The object name of a control: its name, with its index appended when it has one.
std::string object_name(const ControlLayout& control);
// The controls the Tab key visits, in order.
std::span<const ControlLayout* const> main_window_tab_order();
// The label that names `control` (see ControlLayout::label), nullptr when it has none.
const ControlLayout* main_window_label_of(const ControlLayout& control);
// What a position indicator says to a screen reader: "Position 1: set" or "Position 1: not set".
std::string position_indicator_text(int slot, bool set);

// A line drawn on the main window's surface: the separators and the arrow of the click cycle.
struct LineLayout {
    int x1, y1, x2, y2;  // twips
    int width;           // pixels
};
std::span<const LineLayout> main_window_lines();

// The menu bar.
enum class Command {
    SaveOptions,
    RestoreOptions,
    Preferences,
    None,
    Exit,
    GermanHelp,
    EnglishHelp,
    HomePage
};
struct MenuItemLayout {
    Command command;
    const char* name;     // object name
    const char* caption;  // "" for the home page entry: its caption is the address
    bool enabled;
};
struct MenuLayout {
    const char* name;  // object name; nullptr for an entry on the bar itself
    const char* caption;
    std::span<const MenuItemLayout> items;
};
std::span<const MenuLayout> main_window_menus();

// The capture's "Info" window.
struct InfoWindowLayout {
    int client_width = 4785;
    int client_height = 1185;
    TwipsRect steps{240, 120, 4095, 495};
    TwipsRect dont_show_again{240, 720, 2655, 255};
    TwipsRect close{3480, 720, 1215, 375};
};
inline constexpr InfoWindowLayout kInfoWindow{};

// The "Help" window with the lines of the help text.
struct HelpWindowLayout {
    int client_width = 9975;
    int client_height = 6210;
    TwipsRect lines{120, 120, 9735, 5580};
    FontStyle lines_font{Face::CourierNew, 9.75, true};
    TwipsRect close{8640, 5760, 1215, 375};
};
inline constexpr HelpWindowLayout kHelpWindow{};

}  // namespace pelmorand::layout
