#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "platform/program_files.h"
#include "ui/help_window_model.h"
#include "ui/info_window_model.h"
#include "ui/secondary_windows.h"
#include "ui/win32/win32_view_support.h"

namespace pelmorand {

// A small top-level window of its own: a frame with a close box only, no task-bar button and no
// owner, so it stays open when the main window is minimised or closed, and keeps the program
// running until it is closed too.
class SmallWindow {
public:
    SmallWindow() = default;
    virtual ~SmallWindow();
    SmallWindow(const SmallWindow&) = delete;
    SmallWindow& operator=(const SmallWindow&) = delete;

    HWND handle() const { return window_; }
    bool open() const { return window_ != nullptr; }
    void bring_forward();

protected:
    // Creates the window with a client area of the given twips, centred on the primary monitor.
    bool create(const wchar_t* class_name, const wchar_t* title, int width_twips, int height_twips);
    // A control at `where` in `font`, laid out again when the window's DPI changes.
    HWND add_control(const wchar_t* window_class, const std::wstring& text, DWORD style,
                     const layout::TwipsRect& where, int id, const layout::FontStyle& font);
    virtual void on_command(int id, int code) = 0;
    virtual void on_timer(UINT_PTR /*id*/) {}
    // After the controls were laid out at another DPI.
    virtual void on_rescaled() {}

    HWND window_ = nullptr;
    std::unique_ptr<win32::ScaledControls> controls_;

private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l);
    SIZE outer_size(UINT dpi) const;
    void follow_dpi_change(UINT dpi, const RECT& suggested);

    SIZE client_twips_{};
};

// The capture's "Info" window: the two steps of a capture and the switch "do not show this
// window again". The check box has the focus and no button is a default button, so the Enter
// press that completes the capture leaves the window open.
class Win32InfoWindow final : public SmallWindow {
public:
    explicit Win32InfoWindow(RunState& state) : model_(state) {}
    bool show();
    const InfoWindowModel& model() const { return model_; }

private:
    void on_command(int id, int code) override;
    void on_timer(UINT_PTR id) override;
    InfoWindowModel model_;
    HWND check_ = nullptr;
};

// The "Help" window: the lines of ger.tut from the program folder in a list.
class Win32HelpWindow final : public SmallWindow {
public:
    bool show(const std::string& program_folder);

private:
    void on_command(int id, int code) override;
    void on_rescaled() override { fit_scroll_width(); }
    // Lets the list scroll sideways as far as its widest line.
    void fit_scroll_width();
    HelpWindowModel model_;
    HWND list_ = nullptr;
};

// Shows the two windows for the main window. Showing a window that is open only raises it;
// showing a closed one loads it anew.
class Win32SecondaryWindows final : public SecondaryWindows {
public:
    explicit Win32SecondaryWindows(ProgramFiles& folder) : folder_(folder) {}
    // The run state whose hide_info the info window writes; set before the first capture.
    void attach(RunState& state) { state_ = &state; }
    void show_info_window() override;
    void show_help_window() override;
    bool any_open() const { return (info_ && info_->open()) || (help_ && help_->open()); }

private:
    ProgramFiles& folder_;
    RunState* state_ = nullptr;
    std::unique_ptr<Win32InfoWindow> info_;
    std::unique_ptr<Win32HelpWindow> help_;
};

}  // namespace pelmorand
