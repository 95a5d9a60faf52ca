#include "ui/qt/client_area.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "ui/qt/qt_support.h"

namespace pelmorand {
namespace {

struct LineSpec {
    int x1, y1, x2, y2;  // twips
    int width;           // pixels
};

// The three separators, then the arrow from below the minutes break box round to the first
// break box: the cycle starts again after the break in minutes.
constexpr LineSpec kLines[] = {
    {120, 2160, 6120, 2160, 1},   // Line1(0)
    {120, 3000, 6120, 3000, 1},   // Line2(0)
    {120, 6840, 6120, 6840, 1},   // Line1(1)
    {4440, 6600, 4440, 6480, 3},  // Line5(1)
    {4440, 6600, 5760, 6600, 3},  // Line4(1)
    {5760, 3240, 5760, 6600, 3},  // Line3
    {4440, 3240, 5760, 3240, 3},  // Line4(0)
    {4440, 3480, 4440, 3240, 3},  // Line5(0)
    {4320, 3360, 4440, 3480, 2},  // Line7
    {4440, 3480, 4560, 3360, 2},  // Line6
};

}  // namespace

IndicatorShape::IndicatorShape(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void IndicatorShape::set_fill(const QColor& colour) {
    if (colour != fill_) {
        fill_ = colour;
        update();
    }
}

void IndicatorShape::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
    painter.setBrush(fill_);
    // The 2-pixel border lies inside the control's square.
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

ClientArea::ClientArea(const Controls& controls, const TwipsScale& scale, QWidget* parent)
    : QWidget(parent),
      controls_(controls),
      scale_(scale),
      print_font_(window_font(Face::CourierNew, 9.75)) {}

int ClientArea::printed_line_height() const {
    return QFontMetrics(print_font_).height();
}

void ClientArea::refresh_printed_lines() {
    if (controls_.printed_lines.size() != shown_count_) {
        shown_count_ = controls_.printed_lines.size();
        update();
    }
}

void ClientArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QColor ink = palette().color(QPalette::WindowText);
    for (const LineSpec& line : kLines) {
        QPen pen(ink, line.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawLine(scale_.point(line.x1, line.y1), scale_.point(line.x2, line.y2));
    }

    painter.setPen(ink);
    painter.setFont(print_font_);
    const QFontMetrics metrics(print_font_);
    const int line_height = metrics.height();
    int top = 0;
    for (const std::string& line : controls_.printed_lines) {
        if (top > event->rect().bottom()) {
            break;  // this and every later line fall below what is repainted
        }
        if (top + line_height > event->rect().top()) {
            painter.drawText(0, top + metrics.ascent(), to_qstring(line));
        }
        top += line_height;
    }
}

}  // namespace pelmorand
