#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "engine/controls.h"
#include "ui/window_layout.h"

namespace pelmorand::win32 {

// Twips (1/1440 inch) to the pixels of a window at its real DPI.
class Twips {
public:
    explicit Twips(UINT dpi = 96) : dpi_(dpi == 0 ? 96 : dpi) {}
    int px(int twips) const { return ::MulDiv(twips, static_cast<int>(dpi_), 1440); }
    RECT rect(const layout::TwipsRect& r) const {
        return {px(r.x), px(r.y), px(r.x) + px(r.width), px(r.y) + px(r.height)};
    }
    UINT dpi() const { return dpi_; }

private:
    UINT dpi_;
};

// Registers a top-level window class of the program: arrow cursor, dialog-coloured background,
// the program's icon when `with_icon`. A class registered before is fine; another failure is
// logged and gives false.
bool register_window_class(HINSTANCE instance, const wchar_t* class_name, WNDPROC procedure,
                           bool with_icon);

// The DPI of a window's monitor (GetDpiForWindow where the system has it), else the screen's.
UINT window_dpi(HWND window);
// Makes the process per-monitor DPI aware unless the manifest did; a failure (Wine) is logged
// and otherwise ignored.
void request_dpi_awareness();
// The outer size of a window whose client area (below its menu bar, if any) is `client`.
SIZE outer_size(SIZE client, DWORD style, DWORD ex_style, bool has_menu, UINT dpi);
// Places a window of `outer` size in the middle of the primary monitor's work area.
POINT centred_on_primary(SIZE outer);

HFONT create_font(const layout::FontStyle& style, UINT dpi);
COLORREF to_colorref(const Rgb& rgb);
// The answer to WM_CTLCOLORSTATIC: the static control's text in `text_colour` when it has one of
// its own, on the window's face colour.
LRESULT static_control_colours(HDC dc, const std::optional<Rgb>& text_colour);

// A model text (UTF-8, or Windows-1252 from older files) as the controls show it.
std::wstring display_text(const std::string& text);
std::wstring window_text(HWND window);

}  // namespace pelmorand::win32
