#include "ui/qt/qt_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "ui/help_window_model.h"
#include "ui/qt/twips.h"

namespace pelmorand {

TwipsScale TwipsScale::for_screen(double dpi) {
    if (dpi > 0) {
        return {dpi, dpi};
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {96, 96};
    }
    return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
}

QFont window_font(Face face, double points, bool bold) {
    QStringList families;
    switch (face) {
        case Face::MsSansSerif:
            families = {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo",
                        "DejaVu Sans"};
            break;
        case Face::System:
            // The old bold system face: a plain sans serif, always shown bold here.
            families = {"System", "Liberation Sans", "Arimo", "DejaVu Sans"};
            break;
        case Face::Arial:
            families = {"Arial", "Liberation Sans", "Arimo", "DejaVu Sans"};
            break;
        case Face::CourierNew:
            families = {"Courier New", "Liberation Mono", "Cousine", "DejaVu Sans Mono"};
            break;
    }
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(face == Face::CourierNew ? QFont::TypeWriter : QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QColor to_qcolor(const Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

QString to_qstring(const std::string& text) { return QString::fromStdString(to_display_utf8(text)); }

void centre_on_screen(QWidget& window) {
    const QScreen* screen =
        window.isVisible() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // Before the window manager has framed the window its frame is not known; the frame size
    // then equals the window size and the window's outer edge is what gets centred.
    const QSize outer = window.frameGeometry().size();
    window.move(area.x() + (area.width() - outer.width()) / 2,
                area.y() + (area.height() - outer.height()) / 2);
}

}  // namespace pelmorand
