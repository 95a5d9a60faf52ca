#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/preferences_window_bindings.h"
#include "ui/preferences_window_model.h"
#include "ui/win32/win32_view_support.h"
#include "ui/window_layout.h"

namespace pelmorand {

// The Preferences window as a native Win32 window, built from the same layout table and binding
// rows as the Qt one. OK (or Enter) keeps what the window shows, or says in the window why not
// and stays open; Cancel, Escape and the close box keep nothing. After every edit the view
// re-reads the model (sync) with its own notifications ignored.
class Win32PreferencesWindow {
public:
    static constexpr const wchar_t* kClassName = L"PelmorandPreferencesWindow";
    // A control's id is its place in the layout table plus this; OK and Cancel take IDOK and
    // IDCANCEL, so Enter and Escape (through IsDialogMessage) mean what the buttons mean.
    static constexpr int kFirstControlId = 1000;

    explicit Win32PreferencesWindow(std::unique_ptr<PreferencesWindowModel> model);
    ~Win32PreferencesWindow();
    Win32PreferencesWindow(const Win32PreferencesWindow&) = delete;
    Win32PreferencesWindow& operator=(const Win32PreferencesWindow&) = delete;

    // Creates the window with its controls and shows it centred on the primary monitor. False
    // (and logged) when the window could not be made.
    bool show();
    bool open() const { return window_ != nullptr; }
    void bring_forward();
    HWND handle() const { return window_; }
    const PreferencesWindowModel& model() const { return *model_; }

private:
    struct Control {
        const layout::ControlLayout* placed;
        HWND window = nullptr;
        const PreferencesWindowBinding* binding = nullptr;  // none for labels and the buttons
        std::string shown;                                  // the text a text box or label shows
    };

    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle_message(UINT message, WPARAM w, LPARAM l);
    void create_controls();
    void on_command(int id, int code);
    void ok();
    void sync();
    SIZE outer_size(UINT dpi) const;

    std::unique_ptr<PreferencesWindowModel> model_;
    HWND window_ = nullptr;
    std::unique_ptr<win32::ScaledControls> controls_layout_;  // at the window's DPI
    std::vector<Control> controls_;
    bool syncing_ = false;
};

// Opens the Preferences window, one at a time: a second call brings the open one forward. Each
// window starts from a fresh model, so what a cancelled window showed is gone.
class Win32PreferencesWindowOpener {
public:
    using MakeModel = std::function<std::unique_ptr<PreferencesWindowModel>()>;
    explicit Win32PreferencesWindowOpener(MakeModel make_model)
        : make_model_(std::move(make_model)) {}

    void show();
    // The open window, nullptr when none is open.
    Win32PreferencesWindow* window() const {
        return window_ && window_->open() ? window_.get() : nullptr;
    }

private:
    MakeModel make_model_;
    std::unique_ptr<Win32PreferencesWindow> window_;
};

}  // namespace pelmorand
