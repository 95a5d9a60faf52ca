#include "ui/qt/client_area.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "ui/qt/qt_support.h"
#include "ui/window_layout.h"

namespace pelmorand {
namespace {

// An indicator is read as a static text, its name saying its state (a plain widget would be a
// nameless "client" that screen readers pass over).
QAccessibleInterface* indicator_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(IndicatorShape::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
    }
    return nullptr;
}

}  // namespace

IndicatorShape::IndicatorShape(int slot, QWidget* parent) : QWidget(parent), slot_(slot) {
    static const bool factory_installed = [] {
        QAccessible::installFactory(&indicator_accessible);
        return true;
    }();
    (void)factory_installed;
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString::fromStdString(layout::position_indicator_text(slot_, false)));
}

void IndicatorShape::set_state(const QColor& colour, bool set) {
    if (colour != fill_) {
        fill_ = colour;
        update();
    }
    const QString name = QString::fromStdString(layout::position_indicator_text(slot_, set));
    if (accessibleName() != name) {
        setAccessibleName(name);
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
      print_font_(window_font(main_window_control(layout::Role::LinksFoundCaption).font)) {}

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
    for (const layout::LineLayout& line : layout::main_window_lines()) {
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
