#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/main_window_bindings.h"
#include "ui/win32/win32_view_support.h"
#include "ui/window_layout.h"

namespace pelmorand {

class MainWindowModel;

// The main window as a native Win32 window. It shows the model's controls and turns the user's
// actions into the model's handlers; the model decides everything else, including which timers
// run. After every call into the model the view re-reads it (sync) with its own notifications
// ignored, so a value set in code never runs a handler a second time.
class Win32MainWindow {
public:
    static constexpr const wchar_t* kClassName = L"PelmorandMainWindow";

    explicit Win32MainWindow(MainWindowModel& model);
    ~Win32MainWindow();
    Win32MainWindow(const Win32MainWindow&) = delete;
    Win32MainWindow& operator=(const Win32MainWindow&) = delete;

    // Creates the window and its controls, hidden. False (and logged) when that failed.
    bool create(HINSTANCE instance);
    // Mirrors the model: texts, values, enabled flags, caption, indicators, printed links,
    // timers and window state.
    void sync();
    // Shows the window for the first time, centred on the primary monitor.
    void show_centred();
    HWND handle() const { return window_; }
    // Restores the window if it is minimised and brings it to the front.
    void bring_to_front();
    // What the Program menu's "Preferences…" opens.
    void on_preferences(std::function<void()> show_preferences) {
        show_preferences_ = std::move(show_preferences);
    }

private:
    struct Control {
        const layout::ControlLayout* placed;
        HWND window = nullptr;
        std::string shown;  // the model's text the control shows now (text boxes, caption)
        // The check state (options, check boxes) or enabled flag (buttons) the control was last
        // given; none before the first sync. Only sync_control changes them (the buttons are not
        // automatic), so a sync that finds the same value sends the control nothing: under Wine
        // every message to a themed button costs requests to the server, ten times a second.
        std::optional<int64_t> shown_state;
        const MainWindowBinding* binding = nullptr;  // none for a heading or a label
    };

    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle_message(HWND window, UINT message, WPARAM w, LPARAM l);
    void create_controls();
    void create_menu();
    void order_controls();
    void clip_labels();
    void apply_layout(UINT dpi);  // positions and fonts at that DPI
    void draw_indicator(const DRAWITEMSTRUCT& item);
    void on_command(int id, int code, HWND from);
    void on_control(Control& control, int code);
    void on_timer(UINT_PTR id);
    void paint();
    template <typename Handler>
    void handle(Handler&& handler);
    void sync_control(Control& control, const FieldValue& value);
    void sync_timer(UINT_PTR id, const TimerControl& control, TimerControl& running);
    void sync_window_state();
    HFONT font_for(const layout::FontStyle& style);
    Control* find(layout::Role role, int index = -1);

    MainWindowModel& model_;
    std::function<void()> show_preferences_;  // the Program menu's Preferences entry
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    win32::Twips twips_;
    // The fonts at the window's DPI, one per distinct font style of the layout.
    std::vector<std::pair<layout::FontStyle, HFONT>> fonts_;
    HFONT printed_font_ = nullptr;
    std::vector<Control> controls_;
    std::vector<HWND> option_group_;  // the list-source options, in the layout's order
    std::array<Rgb, 6> shown_colours_{};
    size_t shown_printed_ = 0;
    TimerControl idle_watch_running_, run_ticker_running_, capture_poll_running_,
        list_load_poll_running_;
    SIZE client_size_{};
    bool syncing_ = false;
    bool closed_ = false;
    bool shown_ = false;
};

}  // namespace pelmorand
