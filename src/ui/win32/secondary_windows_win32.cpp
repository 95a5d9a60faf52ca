#include "ui/win32/secondary_windows_win32.h"

#include <algorithm>

#include "platform/win32/wide_text.h"
#include "ui/win32/win32_colours.h"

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
    client_twips_ = {width_twips, height_twips};
    controls_ = std::make_unique<win32::ScaledControls>(win32::window_dpi(window_));
    const SIZE outer = outer_size(controls_->twips().dpi());
    const POINT at = win32::centred_on_primary(outer);
    ::SetWindowPos(window_, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

SIZE SmallWindow::outer_size(UINT dpi) const {
    const win32::Twips twips(dpi);
    return win32::outer_size({twips.px(client_twips_.cx), twips.px(client_twips_.cy)}, kStyle,
                             kExStyle, false, dpi);
}

HWND SmallWindow::add_control(const wchar_t* window_class, const std::wstring& text, DWORD style,
                              const layout::TwipsRect& where, int id,
                              const layout::FontStyle& font) {
    const HWND control = ::CreateWindowExW(
        0, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (control == nullptr) {
        log_win32_failure("CreateWindowExW (small window control)");
        return nullptr;
    }
    controls_->add(control, where, font);
    return control;
}

void SmallWindow::follow_dpi_change(UINT dpi, const RECT& suggested) {
    controls_->rescale(dpi);
    on_rescaled();
    win32::place_on_screen(window_, {suggested.left, suggested.top}, outer_size(dpi));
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
                return win32::static_control_colours(reinterpret_cast<HDC>(w), std::nullopt);
            case 0x02E0:  // WM_DPICHANGED: the window moved to a monitor of another DPI
                self->follow_dpi_change(win32::dpi_of_change(w), *reinterpret_cast<const RECT*>(l));
                return 0;
            case WM_SYSCOLORCHANGE:
            case WM_SETTINGCHANGE:
                ::RedrawWindow(window, nullptr, nullptr,
                               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
                break;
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
                layout::kInfoWindow.steps, 0, layout::kControlFont);
    check_ = add_control(L"BUTTON", L"do not show this window again",
                         BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP,
                         layout::kInfoWindow.dont_show_again, kCheckId, layout::kControlFont);
    add_control(L"BUTTON", L"Close", BS_PUSHBUTTON | WS_TABSTOP, layout::kInfoWindow.close,
                kCloseId, layout::kControlFont);
    ::SendMessageW(check_, BM_SETCHECK, model_.dont_show_again() == 1 ? BST_CHECKED : BST_UNCHECKED,
                   0);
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
        model_.set_dont_show_again(::SendMessageW(check_, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1
                                                                                            : 0);
    }
    // IDOK from the Enter key: no default button, the window stays.
}

void Win32InfoWindow::on_timer(UINT_PTR id) {
    if (id == kInfoTimer) model_.on_idle_watch_tick();
}

bool Win32HelpWindow::show(const std::string& program_folder) {
    if (!create(L"PelmorandHelpWindow", L"Help", layout::kHelpWindow.client_width,
                layout::kHelpWindow.client_height)) {
        return false;
    }
    list_ = add_control(
        L"LISTBOX", L"",
        LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP,
        layout::kHelpWindow.lines, 0, layout::kHelpWindow.lines_font);
    add_control(L"BUTTON", L"close", BS_PUSHBUTTON | WS_TABSTOP, layout::kHelpWindow.close,
                kCloseId, layout::kControlFont);
    model_.load(program_folder);
    for (const std::string& line : model_.lines()) {
        ::SendMessageW(list_, LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(win32::display_text(line).c_str()));
    }
    fit_scroll_width();
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::SetFocus(list_);
    return true;
}

void Win32HelpWindow::fit_scroll_width() {
    if (list_ == nullptr) return;
    LONG widest = 0;
    const HDC dc = ::GetDC(list_);
    const HGDIOBJ old = ::SelectObject(dc, controls_->font(layout::kHelpWindow.lines_font));
    for (const std::string& line : model_.lines()) {
        const std::wstring text = win32::display_text(line);
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        widest = std::max(widest, extent.cx);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(list_, dc);
    ::SendMessageW(list_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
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
