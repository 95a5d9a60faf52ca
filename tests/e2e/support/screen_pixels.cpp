#include "tests/e2e/support/screen_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelmorand::e2e {
namespace {

// One colour channel of a pixel value, scaled to 0..255 whatever the visual's depth.
int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) {
        ++shift;
    }
    const unsigned long max = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<int>((value * 255 + max / 2) / max);
}

// Runs `use` on the image of a rectangle of the root window; not at all when the rectangle does
// not lie on the screen (reading outside the root window is a protocol error that would end the
// test program).
template <typename Use>
void with_root_image(XDisplay& display, int x, int y, int width, int height, Use&& use) {
    Display* d = display.raw();
    const Point screen = display.screen_size();
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > screen.x ||
        y + height > screen.y) {
        return;
    }
    XSync(d, False);
    XImage* image = XGetImage(d, display.root(), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        throw std::runtime_error("cannot read the screen's pixels");
    }
    use(*image);
    XDestroyImage(image);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Colour& colour) {
    return out << "rgb(" << colour.red << ", " << colour.green << ", " << colour.blue << ")";
}

std::vector<Colour> area_colours(XDisplay& display, Point top_left, int width, int height) {
    std::vector<Colour> colours;
    with_root_image(display, top_left.x, top_left.y, width, height, [&](XImage& image) {
        colours.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = XGetPixel(&image, x, y);
                colours.push_back({channel(pixel, image.red_mask), channel(pixel, image.green_mask),
                                   channel(pixel, image.blue_mask)});
            }
        }
    });
    return colours;
}

std::vector<unsigned long> screen_pixels(XDisplay& display, int x, int y, int width, int height) {
    std::vector<unsigned long> pixels;
    with_root_image(display, x, y, width, height, [&](XImage& image) {
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                pixels.push_back(XGetPixel(&image, column, row));
            }
        }
    });
    return pixels;
}

std::vector<std::pair<int, int>> dark_column_runs(XDisplay& display, int x, int y, int width,
                                                  int height, int min_gap) {
    std::vector<bool> dark(static_cast<size_t>(std::max(width, 0)), false);
    with_root_image(display, x, y, width, height, [&](XImage& image) {
        const auto fraction = [](int value) { return value / 255.0; };
        for (int column = 0; column < width; ++column) {
            for (int row = 0; row < height; ++row) {
                const unsigned long pixel = XGetPixel(&image, column, row);
                const double luminance = 0.3 * fraction(channel(pixel, image.red_mask)) +
                                         0.59 * fraction(channel(pixel, image.green_mask)) +
                                         0.11 * fraction(channel(pixel, image.blue_mask));
                if (luminance < 0.4) {
                    dark[static_cast<size_t>(column)] = true;
                    break;
                }
            }
        }
    });
    std::vector<std::pair<int, int>> runs;
    for (int column = 0; column < width; ++column) {
        if (!dark[static_cast<size_t>(column)]) {
            continue;
        }
        if (!runs.empty() && column + x - runs.back().second <= min_gap) {
            runs.back().second = column + x;
        } else {
            runs.push_back({column + x, column + x});
        }
    }
    return runs;
}

Colour pixel_colour(XDisplay& display, Point at) {
    const std::vector<Colour> one = area_colours(display, at, 1, 1);
    if (one.empty()) {
        throw std::runtime_error("the point " + std::to_string(at.x) + "," + std::to_string(at.y) +
                                 " is not on the screen");
    }
    return one.front();
}

std::vector<ScreenRect> popup_windows(XDisplay& display) {
    std::vector<ScreenRect> popups;
    // A window may go away between the calls; it is then no pop-up any more.
    ignoring_vanished_windows(display.raw(), [&] {
        Display* d = display.raw();
        Window root_return = 0;
        Window parent_return = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, display.root(), &root_return, &parent_return, &children, &count)) {
            return;
        }
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(d, children[i], &attributes) && attributes.override_redirect &&
                attributes.map_state == IsViewable) {
                popups.push_back({attributes.x, attributes.y, attributes.width, attributes.height});
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    });
    return popups;
}

Point layout_point(const WindowInfo& window, double layout_width, double layout_height, double x,
                   double y) {
    const double scale = window.width / layout_width;  // pixels per twip
    const int layout_top =
        window.y + window.height - static_cast<int>(std::lround(layout_height * scale));
    return {window.x + static_cast<int>(std::lround(x * scale)),
            layout_top + static_cast<int>(std::lround(y * scale))};
}

Point layout_centre(const WindowInfo& window, double layout_width, double layout_height,
                    const layout::TwipsRect& rect) {
    return layout_point(window, layout_width, layout_height, rect.x + rect.width / 2.0,
                        rect.y + rect.height / 2.0);
}

Point main_window_point(const WindowInfo& main_window, const layout::TwipsRect& control) {
    return layout_centre(main_window, layout::kClientWidth, layout::kClientHeight, control);
}

Colour indicator_colour(XDisplay& display, const WindowInfo& main_window, int slot) {
    return pixel_colour(
        display,
        main_window_point(main_window,
                          layout::main_window_control(layout::Role::PositionIndicator, slot).rect));
}

}  // namespace pelmorand::e2e
