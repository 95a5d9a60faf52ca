#pragma once

#include <QColor>
#include <QWidget>

#include "engine/controls.h"
#include "ui/qt/twips.h"

namespace pelmorand {

// One of the six indicators of the click positions: a filled circle with a 2-pixel border. To a
// screen reader it is a text saying whether its position is set ("Position 1: set").
class IndicatorShape final : public QWidget {
    Q_OBJECT  // so that qobject_cast and findChild tell it apart from other widgets

        public : IndicatorShape(int slot, QWidget* parent);
    void set_state(const QColor& colour, bool set);
    QColor fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int slot_;
    QColor fill_;
};

// The main window's client area: the surface behind the controls. It draws the separator and
// arrow lines and the links that a run has printed on the window, one line below the other from
// the top-left corner.
class ClientArea final : public QWidget {
    Q_OBJECT

public:
    ClientArea(const Controls& controls, const TwipsScale& scale, QWidget* parent);
    // The printed lines changed: repaint if what is shown differs.
    void refresh_printed_lines();
    // Height of one printed line, in pixels.
    int printed_line_height() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Controls& controls_;
    TwipsScale scale_;
    QFont print_font_;
    size_t shown_count_ = 0;
};

}  // namespace pelmorand
