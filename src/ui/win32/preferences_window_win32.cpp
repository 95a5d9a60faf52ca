#include "ui/win32/preferences_window_win32.h"

#include "platform/win32/wide_text.h"
#include "ui/preferences_window_layout.h"
#include "ui/win32/win32_colours.h"

namespace pelmorand {
namespace {

using layout::Kind;
using layout::Role;

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

// The day boxes and times mean something only while the working hours are ticked.
bool follows_working_hours(Role role) {
    return role == Role::WorkingDay || role == Role::WorkingFrom || role == Role::WorkingTo;
}

}  // namespace

Win32PreferencesWindow::Win32PreferencesWindow(std::unique_ptr<PreferencesWindowModel> model)
    : model_(std::move(model)) {}

Win32PreferencesWindow::~Win32PreferencesWindow() {
    if (window_ != nullptr) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
}

bool Win32PreferencesWindow::show() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!win32::register_window_class(instance, kClassName, &Win32PreferencesWindow::window_proc,
                                      true)) {
        return false;
    }
    window_ = ::CreateWindowExW(kExStyle, kClassName, to_wide(layout::kPreferencesTitle).c_str(),
                                kStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                nullptr, nullptr, instance, this);
    if (window_ == nullptr) {
        log_win32_failure("CreateWindowExW (Preferences window)");
        return false;
    }
    controls_layout_ = std::make_unique<win32::ScaledControls>(win32::window_dpi(window_));
    const SIZE outer = outer_size(controls_layout_->twips().dpi());
    const POINT at = win32::centred_on_primary(outer);
    ::SetWindowPos(window_, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    create_controls();
    sync();
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::SetForegroundWindow(window_);
    for (const Control& control : controls_) {
        if (control.placed->role == Role::KeepAwake) ::SetFocus(control.window);
    }
    return true;
}

void Win32PreferencesWindow::bring_forward() {
    if (window_ == nullptr) return;
    if (::IsIconic(window_)) ::ShowWindow(window_, SW_RESTORE);
    ::SetForegroundWindow(window_);
}

SIZE Win32PreferencesWindow::outer_size(UINT dpi) const {
    const win32::Twips twips(dpi);
    return win32::outer_size(
        {twips.px(layout::kPreferencesClientWidth), twips.px(layout::kPreferencesClientHeight)},
        kStyle, kExStyle, false, dpi);
}

void Win32PreferencesWindow::create_controls() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const std::span<const layout::ControlLayout> table = layout::preferences_window_controls();
    controls_.reserve(table.size());
    // Created in the table's order, which is the order the Tab key visits them.
    for (size_t i = 0; i < table.size(); ++i) {
        const layout::ControlLayout& placed = table[i];
        const wchar_t* window_class = L"BUTTON";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD ex_style = 0;
        int id = kFirstControlId + static_cast<int>(i);
        switch (placed.kind) {
            case Kind::Label:
            case Kind::Heading:
            case Kind::Indicator:
                window_class = L"STATIC";
                style |= SS_LEFT | SS_NOPREFIX;
                break;
            case Kind::CheckBox:
                // Not automatic: a click asks the model, and sync() shows what it holds.
                style |= BS_CHECKBOX | WS_TABSTOP;
                break;
            case Kind::Option: style |= BS_RADIOBUTTON | WS_TABSTOP; break;
            case Kind::Button:
                if (placed.role == Role::OkButton) {
                    style |= BS_DEFPUSHBUTTON | WS_TABSTOP;
                    id = IDOK;
                } else {
                    style |= BS_PUSHBUTTON | WS_TABSTOP;
                    if (placed.role == Role::CancelButton) id = IDCANCEL;
                }
                break;
            case Kind::TextBox:
                window_class = L"EDIT";
                style |= ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
                ex_style = WS_EX_CLIENTEDGE;
                break;
        }
        Control control{&placed, nullptr, nullptr, placed.caption};
        control.window = ::CreateWindowExW(
            ex_style, window_class, to_wide(placed.caption).c_str(), style, 0, 0, 0, 0, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (control.window == nullptr) {
            log_win32_failure("CreateWindowExW (Preferences control)");
        } else {
            controls_layout_->add(control.window, placed.rect, placed.font);
        }
        controls_.push_back(std::move(control));
    }
    for (const PreferencesWindowBinding& row : preferences_window_bindings()) {
        if (!row.control) continue;
        for (Control& control : controls_) {
            if (control.placed->role == *row.control && control.placed->index == row.index) {
                control.binding = &row;
            }
        }
    }
}

void Win32PreferencesWindow::sync() {
    if (window_ == nullptr) return;
    syncing_ = true;
    const bool hours = model_->working_hours_editable();
    for (Control& control : controls_) {
        if (control.window == nullptr || control.binding == nullptr ||
            control.binding->value == nullptr) {
            continue;
        }
        const FieldValue value = control.binding->value(*model_, control.binding->index);
        switch (control.placed->kind) {
            case Kind::CheckBox: {
                const WPARAM state = number_of(value) == 1 ? BST_CHECKED : BST_UNCHECKED;
                if (static_cast<WPARAM>(::SendMessageW(control.window, BM_GETCHECK, 0, 0)) !=
                    state) {
                    ::SendMessageW(control.window, BM_SETCHECK, state, 0);
                }
                break;
            }
            case Kind::TextBox:
            case Kind::Label:
                // A text box keeps what the user is typing: only a different text is set.
                if (text_of(value) != control.shown) {
                    control.shown = text_of(value);
                    ::SetWindowTextW(control.window, to_wide(control.shown).c_str());
                }
                break;
            default: break;
        }
        if (follows_working_hours(control.placed->role) &&
            (::IsWindowEnabled(control.window) != 0) != hours) {
            ::EnableWindow(control.window, hours);
        }
    }
    syncing_ = false;
}

void Win32PreferencesWindow::on_command(int id, int code) {
    if (id == IDOK) {
        ok();
        return;
    }
    if (id == IDCANCEL) {
        ::DestroyWindow(window_);  // nothing kept
        return;
    }
    const int index = id - kFirstControlId;
    if (syncing_ || index < 0 || static_cast<size_t>(index) >= controls_.size()) return;
    Control& control = controls_[static_cast<size_t>(index)];
    const PreferencesWindowBinding* row = control.binding;
    if (row == nullptr || row->set == nullptr) return;
    if (control.placed->kind == Kind::TextBox && code == EN_CHANGE) {
        control.shown = to_utf8(win32::window_text(control.window));
        row->set(*model_, row->index, control.shown);
    } else if (control.placed->kind == Kind::CheckBox && code == BN_CLICKED) {
        const bool checked = number_of(row->value(*model_, row->index)) == 1;
        row->set(*model_, row->index, int64_t{checked ? 0 : 1});
    } else {
        return;
    }
    sync();
}

void Win32PreferencesWindow::ok() {
    if (model_->accept()) {
        ::DestroyWindow(window_);
        return;
    }
    sync();  // the window stays open and says why
}

LRESULT CALLBACK Win32PreferencesWindow::window_proc(HWND window, UINT message, WPARAM w,
                                                     LPARAM l) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
        auto* self = static_cast<Win32PreferencesWindow*>(create->lpCreateParams);
        self->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self =
        reinterpret_cast<Win32PreferencesWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, w, l);
    }
    return self->handle_message(message, w, l);
}

LRESULT Win32PreferencesWindow::handle_message(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND: on_command(LOWORD(w), HIWORD(w)); return 0;
        case WM_CTLCOLORSTATIC: {
            // The problem line has a colour of its own; every static control the window's face.
            const HWND from = reinterpret_cast<HWND>(l);
            const HDC dc = reinterpret_cast<HDC>(w);
            for (const Control& control : controls_) {
                if (control.window == from) {
                    return win32::static_control_colours(dc, control.placed->text_colour);
                }
            }
            return win32::static_control_colours(dc, std::nullopt);
        }
        case 0x02E0: {  // WM_DPICHANGED: the window moved to a monitor of another DPI
            const auto* suggested = reinterpret_cast<const RECT*>(l);
            const UINT dpi = win32::dpi_of_change(w);
            controls_layout_->rescale(dpi);
            win32::place_on_screen(window_, {suggested->left, suggested->top}, outer_size(dpi));
            return 0;
        }
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE:
            ::RedrawWindow(window_, nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
            break;
        case WM_CLOSE: ::DestroyWindow(window_); return 0;  // as Cancel
        case WM_DESTROY:
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            window_ = nullptr;
            ::PostMessageW(nullptr, WM_APP, 0, 0);  // tells the message loop a window has gone
            return 0;
        default: break;
    }
    return ::DefWindowProcW(window_, message, w, l);
}

void Win32PreferencesWindowOpener::show() {
    if (Win32PreferencesWindow* open = window()) {
        open->bring_forward();
        return;
    }
    window_ = std::make_unique<Win32PreferencesWindow>(make_model_());
    if (!window_->show()) {
        window_.reset();
    }
}

}  // namespace pelmorand
