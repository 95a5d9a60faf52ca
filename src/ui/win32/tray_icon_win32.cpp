#include "ui/win32/tray_icon_win32.h"

#include <shellapi.h>

#include <cstdio>

#include "platform/win32/wide_text.h"
#include "ui/main_window_model.h"

namespace pelmorand {
namespace {

constexpr UINT kIconId = 1;
constexpr UINT kCallbackMessage = WM_APP + 1;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshIntervalMs = 1000;  // the status line counts the autorun down by the second
enum MenuCommand : UINT { kRunNow = 1, kStop, kShowWindow, kPreferences, kQuit };

void log_tray(const char* text) {
    std::fprintf(stderr, "pelmorand.tray: %s\n", text);
    std::fflush(stderr);
}

NOTIFYICONDATAW icon_data(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kIconId;
    return data;
}

}  // namespace

std::wstring tray_tooltip(const std::string& status_line) {
    std::wstring tip = to_wide(status_line);
    constexpr size_t kMost = sizeof(NOTIFYICONDATAW::szTip) / sizeof(wchar_t) - 1;
    if (tip.size() > kMost) {
        tip.resize(kMost);
        // Never half a surrogate pair at the end.
        if (tip.back() >= 0xD800 && tip.back() <= 0xDBFF) tip.pop_back();
    }
    return tip;
}

Win32TrayIcon::Win32TrayIcon(MainWindowModel& model, Hooks hooks)
    : model_(model), hooks_(std::move(hooks)) {}

Win32TrayIcon::~Win32TrayIcon() {
    remove();
    if (window_ != nullptr) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
    if (icon_ != nullptr) ::DestroyIcon(icon_);
}

bool Win32TrayIcon::create(HINSTANCE instance) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &Win32TrayIcon::window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = kClassName;
    if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        log_win32_failure("RegisterClassExW (tray icon)");
        return false;
    }
    // A top-level window that is never shown: a message-only one would not hear the shell's
    // TaskbarCreated broadcast.
    window_ = ::CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                instance, this);
    if (window_ == nullptr) {
        log_win32_failure("CreateWindowExW (tray icon)");
        return false;
    }
    taskbar_created_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    icon_ = static_cast<HICON>(::LoadImageW(instance, L"PELMORAND", IMAGE_ICON,
                                            ::GetSystemMetrics(SM_CXSMICON),
                                            ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    if (icon_ == nullptr) log_win32_failure("LoadImageW (tray icon)");
    return true;
}

void Win32TrayIcon::follow_preference() {
    if (window_ == nullptr || removed_) return;
    const bool wanted = model_.preferences().tray_icon;
    if (wanted == shown_) return;
    if (wanted) {
        if (add()) ::SetTimer(window_, kRefreshTimer, kRefreshIntervalMs, nullptr);
    } else {
        ::KillTimer(window_, kRefreshTimer);
        delete_icon();
    }
}

void Win32TrayIcon::remove() {
    if (window_ != nullptr) ::KillTimer(window_, kRefreshTimer);
    delete_icon();
    removed_ = true;
}

bool Win32TrayIcon::add() {
    NOTIFYICONDATAW data = icon_data(window_);
    // NIF_SHOWTIP: with version 4 the shell shows the standard tooltip only when asked to.
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon_ != nullptr ? icon_ : ::LoadIconW(nullptr, IDI_APPLICATION);
    tooltip_ = tray_tooltip(model_.status_line());
    wcsncpy(data.szTip, tooltip_.c_str(), sizeof data.szTip / sizeof(wchar_t) - 1);
    if (!::Shell_NotifyIconW(NIM_ADD, &data)) {
        // No notification area (yet): the shell's TaskbarCreated will bring the icon.
        log_tray("the notification area took no icon (Shell_NotifyIcon NIM_ADD failed)");
        return false;
    }
    data.uVersion = NOTIFYICON_VERSION_4;
    if (!::Shell_NotifyIconW(NIM_SETVERSION, &data)) {
        log_tray("the notification area does not speak version 4 (NIM_SETVERSION failed)");
    }
    shown_ = true;
    log_tray("the icon is in the notification area");
    return true;
}

void Win32TrayIcon::delete_icon() {
    if (!shown_ || window_ == nullptr) return;
    NOTIFYICONDATAW data = icon_data(window_);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    shown_ = false;
    log_tray("the icon left the notification area");
}

void Win32TrayIcon::refresh() {
    if (!shown_) return;
    const std::wstring tip = tray_tooltip(model_.status_line());
    if (tip == tooltip_) return;
    NOTIFYICONDATAW data = icon_data(window_);
    data.uFlags = NIF_TIP | NIF_SHOWTIP;
    wcsncpy(data.szTip, tip.c_str(), sizeof data.szTip / sizeof(wchar_t) - 1);
    if (::Shell_NotifyIconW(NIM_MODIFY, &data)) tooltip_ = tip;
}

void Win32TrayIcon::show_menu(POINT at) {
    const HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr) {
        log_win32_failure("CreatePopupMenu (tray icon)");
        return;
    }
    // Run now or Stop, whichever applies; no run while a capture waits for its Enter.
    if (model_.running()) {
        ::AppendMenuW(menu, MF_STRING, kStop, L"Stop");
    } else {
        ::AppendMenuW(menu, MF_STRING | (model_.controls().capture_poll.enabled ? MF_GRAYED : 0U),
                      kRunNow, L"Run now");
    }
    ::AppendMenuW(menu, MF_STRING, kShowWindow, L"Show window");
    ::AppendMenuW(menu, MF_STRING, kPreferences, L"Preferences\u2026");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, kQuit, L"Quit");
    // The menu closes when the user clicks elsewhere only if its window is in the foreground.
    ::SetForegroundWindow(window_);
    const UINT chosen = static_cast<UINT>(::TrackPopupMenuEx(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, window_, nullptr));
    ::PostMessageW(window_, WM_NULL, 0, 0);
    ::DestroyMenu(menu);
    switch (chosen) {
        case kRunNow:
            if (model_.request_run() == MainWindowModel::RunRequest::CapturePending) {
                log_tray("a capture waits for Enter: no run now");
            }
            hooks_.after_change();
            refresh();
            break;
        case kStop:
            model_.request_stop();
            hooks_.after_change();
            refresh();
            break;
        case kShowWindow: hooks_.show_window(); break;
        case kPreferences: hooks_.show_preferences(); break;
        case kQuit: hooks_.quit(); break;
        default: break;  // the menu was dismissed
    }
}

LRESULT CALLBACK Win32TrayIcon::window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32TrayIcon*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->window_ == nullptr) {
        return ::DefWindowProcW(window, message, w, l);
    }
    return self->handle_message(message, w, l);
}

LRESULT Win32TrayIcon::handle_message(UINT message, WPARAM w, LPARAM l) {
    if (message == kCallbackMessage) {
        // Version 4: the event in the low word of l, the anchor point in w.
        switch (LOWORD(l)) {
            case NIN_SELECT:
            case NIN_KEYSELECT: hooks_.show_window(); break;
            case WM_CONTEXTMENU:
                show_menu({static_cast<short>(LOWORD(w)), static_cast<short>(HIWORD(w))});
                break;
            default: break;
        }
        return 0;
    }
    if (message == taskbar_created_ && taskbar_created_ != 0) {
        // The shell (re)started with an empty notification area: the icon goes back in. One the
        // shell still knows is taken out first, so the add cannot fail as a duplicate.
        if (!removed_ && model_.preferences().tray_icon) {
            delete_icon();
            log_tray("the shell restarted: the icon goes back");
            if (add()) ::SetTimer(window_, kRefreshTimer, kRefreshIntervalMs, nullptr);
        }
        return 0;
    }
    if (message == WM_TIMER && w == kRefreshTimer) {
        refresh();
        return 0;
    }
    return ::DefWindowProcW(window_, message, w, l);
}

}  // namespace pelmorand
