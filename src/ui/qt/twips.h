#pragma once

#include <QPoint>
#include <QRect>
#include <cmath>

#include "ui/window_layout.h"

class QScreen;

namespace pelmorand {

// Window layouts are given in twips (1/1440 inch); the screen's logical DPI turns them into the
// toolkit's pixels, so controls grow with the fonts on a screen set to a larger DPI.
class TwipsScale {
public:
    TwipsScale(double dpi_x, double dpi_y) : dpi_x_(dpi_x), dpi_y_(dpi_y) {}
    // The primary screen's logical DPI when `dpi` is not positive, else `dpi` both ways.
    static TwipsScale for_screen(double dpi = 0);

    int x(int twips) const { return static_cast<int>(std::lround(twips * dpi_x_ / 1440.0)); }
    int y(int twips) const { return static_cast<int>(std::lround(twips * dpi_y_ / 1440.0)); }
    QPoint point(int x_twips, int y_twips) const { return {x(x_twips), y(y_twips)}; }
    QRect rect(int x_twips, int y_twips, int width_twips, int height_twips) const {
        return {x(x_twips), y(y_twips), x(width_twips), y(height_twips)};
    }
    QRect rect(const layout::TwipsRect& r) const { return rect(r.x, r.y, r.width, r.height); }
    double dpi_x() const { return dpi_x_; }
    double dpi_y() const { return dpi_y_; }

private:
    double dpi_x_;
    double dpi_y_;
};

}  // namespace pelmorand
