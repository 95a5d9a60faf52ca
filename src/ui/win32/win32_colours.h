#pragma once

#include <windows.h>

#include <optional>

#include "engine/controls.h"

namespace pelmorand::win32 {

// Contrast of two colours as WCAG defines it: 1 (the same) to 21 (black on white).
double contrast_ratio(COLORREF a, COLORREF b);

// True when the user asked for high contrast (SPI_GETHIGHCONTRAST), or when the system's text is
// lighter than the face it stands on (a dark scheme, which the windows' own colours were not
// made for). Every colour then comes from the system.
bool system_colours_only();

// The colour a control's text of its own colour is drawn in: that colour where it stays readable
// on the window's face, else the system's text colour.
COLORREF text_colour(const std::optional<Rgb>& own);

// The answer to WM_CTLCOLORSTATIC (labels, option buttons and check boxes): the text in
// text_colour(own) on the window's face colour, both set on the control's `dc`.
LRESULT static_control_colours(HDC dc, const std::optional<Rgb>& own);

// What a position indicator is filled with: its own colour, or under system colours the system's
// text colour when the position is set and the face colour (a ring) when it is not.
COLORREF indicator_fill(const Rgb& own, bool set);

}  // namespace pelmorand::win32
