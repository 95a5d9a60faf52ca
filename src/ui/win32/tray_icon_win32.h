#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace pelmorand {

class MainWindowModel;

// The tooltip of a notification icon: the text, cut to the 127 characters the shell keeps.
std::wstring tray_tooltip(const std::string& status_line);

// The program's icon in the notification area (Shell_NotifyIcon, NOTIFYICON_VERSION_4): its
// tooltip is the status line, kept current; its menu runs or stops a run, shows the window or
// the Preferences, or quits; a click shows the window. It comes back when the shell restarts
// (the TaskbarCreated message) and is removed at exit. Where the preference is off there is no
// icon. Each change is logged as one line tagged "pelmorand.tray".
class Win32TrayIcon {
public:
    static constexpr const wchar_t* kClassName = L"PelmorandTrayIcon";

    struct Hooks {
        std::function<void()> show_window;
        std::function<void()> show_preferences;
        std::function<void()> quit;
        std::function<void()> after_change;  // the main window shows what a menu entry changed
    };
    Win32TrayIcon(MainWindowModel& model, Hooks hooks);
    ~Win32TrayIcon();
    Win32TrayIcon(const Win32TrayIcon&) = delete;
    Win32TrayIcon& operator=(const Win32TrayIcon&) = delete;

    // Makes the hidden window the shell talks to. False (and logged) when that failed: the
    // program then has no icon and works as ever.
    bool create(HINSTANCE instance);
    // Shows the icon or takes it away, as the tray preference says.
    void follow_preference();
    // Removes the icon for good (the main window has gone).
    void remove();
    // Brings the tooltip up to date with the model.
    void refresh();
    bool shown() const { return shown_; }

private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle_message(UINT message, WPARAM w, LPARAM l);
    bool add();
    void delete_icon();
    void show_menu(POINT at);

    MainWindowModel& model_;
    Hooks hooks_;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    UINT taskbar_created_ = 0;
    bool shown_ = false;
    bool removed_ = false;
    std::wstring tooltip_;
};

}  // namespace pelmorand
