#include "ui/win32/win32_colours.h"

#include <algorithm>
#include <cmath>

namespace pelmorand::win32 {
namespace {

// Own colours need at least this contrast with the face (WCAG's figure for graphics and large
// text): the headings' brown and the red on the usual light grey pass, neither passes on black.
constexpr double kReadableContrast = 3.0;

double channel_luminance(BYTE value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(COLORREF colour) {
    return 0.2126 * channel_luminance(GetRValue(colour)) +
           0.7152 * channel_luminance(GetGValue(colour)) +
           0.0722 * channel_luminance(GetBValue(colour));
}

COLORREF to_colorref(const Rgb& rgb) {
    return RGB(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

double contrast_ratio(COLORREF a, COLORREF b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool system_colours_only() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    if (::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
        (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0) {
        return true;
    }
    return luminance(::GetSysColor(COLOR_BTNTEXT)) > luminance(::GetSysColor(COLOR_BTNFACE));
}

COLORREF text_colour(const std::optional<Rgb>& own) {
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    if (own && !system_colours_only() &&
        contrast_ratio(to_colorref(*own), face) >= kReadableContrast) {
        return to_colorref(*own);
    }
    return ::GetSysColor(COLOR_BTNTEXT);
}

LRESULT static_control_colours(HDC dc, const std::optional<Rgb>& own) {
    ::SetTextColor(dc, text_colour(own));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

COLORREF indicator_fill(const Rgb& own, bool set) {
    if (system_colours_only()) {
        return ::GetSysColor(set ? COLOR_BTNTEXT : COLOR_BTNFACE);
    }
    return to_colorref(own);
}

}  // namespace pelmorand::win32
