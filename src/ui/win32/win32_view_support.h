#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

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
// Where a window of `outer` size wanted at `wanted` (its top-left corner) stands in a monitor's
// work area `area`: moved in as far as it fits, and a window larger than the area starts at its
// top-left corner, so that the caption is never off the screen.
POINT fit_in_work_area(POINT wanted, SIZE outer, const RECT& area);
// Places a window of `outer` size in the middle of the primary monitor's work area.
POINT centred_on_primary(SIZE outer);
// Moves and sizes `window` to `outer` at `wanted`, kept within the work area of the monitor that
// holds most of it.
void place_on_screen(HWND window, POINT wanted, SIZE outer);

// The TrueType faces of the layout's fonts at the same sizes ("MS Sans Serif" and "System" are
// raster fonts that scale badly: their TrueType form is "Microsoft Sans Serif").
HFONT create_font(const layout::FontStyle& style, UINT dpi);

// The DPI a window is asked to take by WM_DPICHANGED.
inline UINT dpi_of_change(WPARAM w) {
    return HIWORD(w) != 0 ? HIWORD(w) : 96;
}

// The controls of a window laid out in twips, with one font per style: moved and given fonts
// again at another DPI.
class ScaledControls {
public:
    explicit ScaledControls(UINT dpi) : twips_(dpi) {}
    ~ScaledControls();
    ScaledControls(const ScaledControls&) = delete;
    ScaledControls& operator=(const ScaledControls&) = delete;

    const Twips& twips() const { return twips_; }
    HFONT font(const layout::FontStyle& style);
    // Places `control` at `where` with the font of `style`, now and at every later DPI.
    void add(HWND control, const layout::TwipsRect& where, const layout::FontStyle& style);
    // Lays every control out at `dpi`.
    void rescale(UINT dpi);

private:
    struct Placed {
        HWND control;
        layout::TwipsRect where;
        layout::FontStyle style;
    };
    void place(const Placed& placed);

    Twips twips_;
    std::vector<std::pair<layout::FontStyle, HFONT>> fonts_;
    std::vector<Placed> placed_;
};

// A model text (UTF-8, or Windows-1252 from older files) as the controls show it.
std::wstring display_text(const std::string& text);
std::wstring window_text(HWND window);

}  // namespace pelmorand::win32
