#pragma once

#include <ostream>
#include <utility>
#include <vector>

#include "tests/e2e/support/x_display.h"
#include "ui/window_layout.h"

namespace pelmorand::e2e {

// What the screen shows: colours read back from the root window, and where a window's twips
// layout lands on the screen. Xvfb draws into plain memory without a compositor, so the root
// window's image is exactly what a user would see.

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Colour&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Colour& colour);

// The colour at a point of the root window.
Colour pixel_colour(XDisplay& display, Point at);
// The colours of a rectangle of the root window, row by row; to tell whether an area has been
// repainted. Empty when the rectangle does not lie on the screen.
std::vector<Colour> area_colours(XDisplay& display, Point top_left, int width, int height);
// The pixel values of a rectangle of the root window, row by row, for comparing two moments.
// Empty when the rectangle does not lie on the screen.
std::vector<unsigned long> screen_pixels(XDisplay& display, int x, int y, int width, int height);
// The columns of a strip of the screen that hold dark pixels (text), as runs {first column, last
// column} on the root window; dark columns at most `min_gap` apart belong to one run. No runs
// when the strip does not lie on the screen.
std::vector<std::pair<int, int>> dark_column_runs(XDisplay& display, int x, int y, int width,
                                                  int height, int min_gap);

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool contains(Point p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};
// The mapped override-redirect windows directly on the root window (pop-up menus, tool tips),
// bottom of the stack first.
std::vector<ScreenRect> popup_windows(XDisplay& display);

// Where the point (x, y) of a window's layout, given in twips, lies on the root window. The
// layout is `layout_width` × `layout_height` twips and fills the bottom of the window's client
// area (a menu bar may stand above it); the scale is taken from the window's width.
Point layout_point(const WindowInfo& window, double layout_width, double layout_height, double x,
                   double y);

// The middle of a rectangle of a window's layout on the root window; the layout is
// `layout_width` × `layout_height` twips, as layout_point takes it.
Point layout_centre(const WindowInfo& window, double layout_width, double layout_height,
                    const layout::TwipsRect& rect);
// The middle of a control of the main window (its layout: the client area below the menu bar).
Point main_window_point(const WindowInfo& main_window, const layout::TwipsRect& control);

// The six indicators of the click positions, where the layout puts them: filled circles, dark
// red while the slot is not set and bright red once it is. The colour is read at the middle.
inline constexpr Colour kIndicatorNotSet{128, 0, 0};
inline constexpr Colour kIndicatorSet{255, 0, 0};
Colour indicator_colour(XDisplay& display, const WindowInfo& main_window, int slot);

}  // namespace pelmorand::e2e
