#include "ui/win32/secondary_windows_win32.h"

#include "platform/win32/wide_text.h"

namespace pelmorand {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;
constexpr int kCloseId = 10;
constexpr int kCheckId = 11;
constexpr UINT_PTR kInfoTimer = 1;

// CR LF (and a lone CR or LF) as the line break a static control shows.
std::wstring with_crlf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return win32::display_text(out);
}

}  // namespace

SmallWindow::~SmallWindow() {
    if (window_ != nullptr) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
    if (control_font_ != nullptr) ::DeleteObject(control_font_);
}

void SmallWindow::bring_forward() {
    if (window_ == nullptr) return;
    if (::IsIconic(window_)) ::ShowWindow(window_, SW_RESTORE);
    ::SetForegroundWindow(window_);
}

bool SmallWindow::create(const wchar_t* class_name, const wchar_t* title, int width_twips,
                         int height_twips) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!win32::register_window_class(instance, class_name, &SmallWindow::window_proc, false)) {
        return false;
    }
    window_ = ::CreateWindowExW(kExStyle, class_name, title, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (window_ == nullptr) {
        log_win32_failure("CreateWindowExW (small window)");
        return false;
    }
    twips_ = win32::Twips(win32::window_dpi(window_));
    control_font_ = win32::create_font(layout::kControlFont, twips_.dpi());
    const SIZE outer = win32::outer_size({twips_.px(width_twips), twips_.px(height_twips)}, kStyle,
                                         kExStyle, false, twips_.dpi());
    const POINT at = win32::centred_on_primary(outer);
    ::SetWindowPos(window_, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

HWND SmallWindow::add_control(const wchar_t* window_class, const std::wstring& text, DWORD style,
                              const layout::TwipsRect& where, int id, HFONT font) {
    const RECT r = twips_.rect(where);
    const HWND control = ::CreateWindowExW(
        0, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
        r.right - r.left, r.bottom - r.top, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        ::GetModuleHandleW(nullptr), nullptr);
    if (control == nullptr) {
        log_win32_failure("CreateWindowExW (small window control)");
        return nullptr;
    }
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

LRESULT CALLBACK SmallWindow::window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<SmallWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        switch (message) {
            case WM_COMMAND: self->on_command(LOWORD(w), HIWORD(w)); return 0;
            case WM_TIMER: self->on_timer(w); return 0;
            case WM_CTLCOLORSTATIC:
                ::SetBkColor(reinterpret_cast<HDC>(w), ::GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
            case WM_DESTROY:
                ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                self->window_ = nullptr;
                ::PostMessageW(nullptr, WM_APP, 0, 0);  // tells the message loop a window has gone
                return 0;
            default: break;
        }
    }
    return ::DefWindowProcW(window, message, w, l);
}

bool Win32InfoWindow::show() {
    if (!create(L"PelmorandInfoWindow", L"Info", layout::kInfoWindow.client_width,
                layout::kInfoWindow.client_height)) {
        return false;
    }
    model_.load();
    add_control(L"STATIC", with_crlf(model_.caption()), SS_LEFT | SS_NOPREFIX,
                layout::kInfoWindow.steps, 0, control_font_);
    check_ = add_control(L"BUTTON", L"do not show this window again",
                         BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, layout::kInfoWindow.dont_show_again,
                         kCheckId, control_font_);
    add_control(L"BUTTON", L"Close", BS_PUSHBUTTON | WS_TABSTOP, layout::kInfoWindow.close, kCloseId,
                control_font_);
    ::SendMessageW(check_, BM_SETCHECK, model_.dont_show_again() == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    if (::SetTimer(window_, kInfoTimer, InfoWindowModel::kTimerIntervalMs, nullptr) == 0) {
        log_win32_failure("SetTimer (info window)");
    }
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::SetFocus(check_);
    return true;
}

void Win32InfoWindow::on_command(int id, int code) {
    if (id == kCloseId && code == BN_CLICKED) {
        ::DestroyWindow(window_);
    } else if (id == kCheckId && code == BN_CLICKED) {
        model_.set_dont_show_again(::SendMessageW(check_, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    }
    // IDOK from the Enter key: no default button, the window stays.
}

void Win32InfoWindow::on_timer(UINT_PTR id) {
    if (id == kInfoTimer) model_.on_idle_watch_tick();
}

Win32HelpWindow::~Win32HelpWindow() {
    if (list_font_ != nullptr) ::DeleteObject(list_font_);
}

bool Win32HelpWindow::show(const std::string& program_folder) {
    if (!create(L"PelmorandHelpWindow", L"Help", layout::kHelpWindow.client_width,
                layout::kHelpWindow.client_height)) {
        return false;
    }
    list_font_ = win32::create_font(layout::kHelpWindow.lines_font, twips_.dpi());
    const HWND list = add_control(
        L"LISTBOX", L"", LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP,
        layout::kHelpWindow.lines, 0, list_font_);
    add_control(L"BUTTON", L"close", BS_PUSHBUTTON | WS_TABSTOP, layout::kHelpWindow.close, kCloseId,
                control_font_);
    model_.load(program_folder);
    LONG widest = 0;
    const HDC dc = ::GetDC(list);
    const HGDIOBJ old = ::SelectObject(dc, list_font_);
    for (const std::string& line : model_.lines()) {
        const std::wstring text = win32::display_text(line);
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        widest = std::max(widest, extent.cx);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(list, dc);
    ::SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::SetFocus(list);
    return true;
}

void Win32HelpWindow::on_command(int id, int code) {
    if (id == kCloseId && code == BN_CLICKED) {
        ::DestroyWindow(window_);
    }
}

void Win32SecondaryWindows::show_info_window() {
    if (info_ && info_->open()) {
        info_->bring_forward();
        return;
    }
    if (state_ == nullptr) return;  // nothing to write the switch into yet
    info_ = std::make_unique<Win32InfoWindow>(*state_);
    info_->show();
}

void Win32SecondaryWindows::show_help_window() {
    if (help_ && help_->open()) {
        help_->bring_forward();
        return;
    }
    help_ = std::make_unique<Win32HelpWindow>();
    help_->show(folder_.program_folder());
}

}  // namespace pelmorand
