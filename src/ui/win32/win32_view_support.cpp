#include "ui/win32/win32_view_support.h"

#include <algorithm>

#include "platform/win32/wide_text.h"
#include "ui/help_window_model.h"

namespace pelmorand::win32 {
namespace {

template <typename Function>
Function user32_function(const char* name) {
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)))
               : nullptr;
}

}  // namespace

bool register_window_class(HINSTANCE instance, const wchar_t* class_name, WNDPROC procedure,
                           bool with_icon) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    if (with_icon) {
        window_class.hIcon = ::LoadIconW(instance, L"PELMORAND");
        window_class.hIconSm = static_cast<HICON>(
            ::LoadImageW(instance, L"PELMORAND", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                         ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    }
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = class_name;
    if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        log_win32_failure("RegisterClassExW");
        return false;
    }
    return true;
}

UINT window_dpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto get_dpi_for_window = user32_function<GetDpiForWindowFn>("GetDpiForWindow");
    if (get_dpi_for_window != nullptr && window != nullptr) {
        if (const UINT dpi = get_dpi_for_window(window); dpi != 0) {
            return dpi;
        }
    }
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

void request_dpi_awareness() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    using IsAwareFn = BOOL(WINAPI*)();
    static const auto set_context = user32_function<SetContextFn>("SetProcessDpiAwarenessContext");
    // -4: DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (set_context != nullptr) {
        if (set_context(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) {
            return;
        }
        if (::GetLastError() == ERROR_ACCESS_DENIED) {
            return;  // the manifest has set it already
        }
        log_win32_failure("SetProcessDpiAwarenessContext");
    }
    static const auto set_aware = user32_function<IsAwareFn>("SetProcessDPIAware");
    if (set_aware != nullptr && !set_aware()) {
        log_win32_failure("SetProcessDPIAware");
    }
}

SIZE outer_size(SIZE client, DWORD style, DWORD ex_style, bool has_menu, UINT dpi) {
    RECT r{0, 0, client.cx, client.cy};
    using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust_for_dpi = user32_function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    if (adjust_for_dpi == nullptr || !adjust_for_dpi(&r, style, has_menu, ex_style, dpi)) {
        r = {0, 0, client.cx, client.cy};
        ::AdjustWindowRectEx(&r, style, has_menu, ex_style);
    }
    return {r.right - r.left, r.bottom - r.top};
}

POINT fit_in_work_area(POINT wanted, SIZE outer, const RECT& area) {
    const auto fit = [](LONG at, LONG size, LONG low, LONG high) {
        return std::max(low, std::min(at, high - size));
    };
    return {fit(wanted.x, outer.cx, area.left, area.right),
            fit(wanted.y, outer.cy, area.top, area.bottom)};
}

POINT centred_on_primary(SIZE outer) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) {
        area = info.rcWork;
    }
    return fit_in_work_area({area.left + (area.right - area.left - outer.cx) / 2,
                             area.top + (area.bottom - area.top - outer.cy) / 2},
                            outer, area);
}

void place_on_screen(HWND window, POINT wanted, SIZE outer) {
    const RECT rect{wanted.x, wanted.y, wanted.x + outer.cx, wanted.y + outer.cy};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    POINT at = wanted;
    if (::GetMonitorInfoW(::MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info)) {
        at = fit_in_work_area(wanted, outer, info.rcWork);
    }
    ::SetWindowPos(window, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT create_font(const layout::FontStyle& style, UINT dpi) {
    const wchar_t* face = L"Microsoft Sans Serif";
    switch (style.face) {
        case layout::Face::MsSansSerif:
        case layout::Face::System: face = L"Microsoft Sans Serif"; break;
        case layout::Face::Arial: face = L"Arial"; break;
        case layout::Face::CourierNew: face = L"Courier New"; break;
    }
    const int height = -static_cast<int>(style.points * dpi / 72.0 + 0.5);
    return ::CreateFontW(height, 0, 0, 0, style.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         style.face == layout::Face::CourierNew ? FIXED_PITCH | FF_MODERN
                                                                : VARIABLE_PITCH | FF_SWISS,
                         face);
}

ScaledControls::~ScaledControls() {
    for (auto& entry : fonts_) ::DeleteObject(entry.second);
}

HFONT ScaledControls::font(const layout::FontStyle& style) {
    for (const auto& [known, font] : fonts_) {
        if (known.face == style.face && known.points == style.points && known.bold == style.bold) {
            return font;
        }
    }
    fonts_.emplace_back(style, create_font(style, twips_.dpi()));
    return fonts_.back().second;
}

void ScaledControls::add(HWND control, const layout::TwipsRect& where,
                         const layout::FontStyle& style) {
    if (control == nullptr) return;
    placed_.push_back({control, where, style});
    place(placed_.back());
}

void ScaledControls::place(const Placed& placed) {
    const RECT r = twips_.rect(placed.where);
    ::MoveWindow(placed.control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    ::SendMessageW(placed.control, WM_SETFONT, reinterpret_cast<WPARAM>(font(placed.style)), TRUE);
}

void ScaledControls::rescale(UINT dpi) {
    twips_ = Twips(dpi);
    // The old fonts go once no control uses them any more.
    std::vector<std::pair<layout::FontStyle, HFONT>> old_fonts = std::move(fonts_);
    fonts_.clear();
    for (const Placed& placed : placed_) place(placed);
    for (auto& entry : old_fonts) ::DeleteObject(entry.second);
}

std::wstring display_text(const std::string& text) {
    return to_wide(to_display_utf8(text));
}

std::wstring window_text(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

}  // namespace pelmorand::win32
