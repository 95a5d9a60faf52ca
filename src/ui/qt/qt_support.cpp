#include "ui/qt/qt_support.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QWindow>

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

QFont window_font(const layout::FontStyle& style) {
    using layout::Face;
    QStringList families;
    switch (style.face) {
        case Face::MsSansSerif:
            families = {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo",
                        "DejaVu Sans"};
            break;
        case Face::System:
            // The old bold system face: a plain sans serif, always shown bold here.
            families = {"System", "Liberation Sans", "Arimo", "DejaVu Sans"};
            break;
        case Face::Arial: families = {"Arial", "Liberation Sans", "Arimo", "DejaVu Sans"}; break;
        case Face::CourierNew:
            families = {"Courier New", "Liberation Mono", "Cousine", "DejaVu Sans Mono"};
            break;
    }
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(style.face == Face::CourierNew ? QFont::TypeWriter : QFont::SansSerif);
    font.setPointSizeF(style.points);
    font.setBold(style.bold);
    return font;
}

QIcon program_icon() {
    QIcon icon;
    for (const char* picture : {":/pelmorand/pelmorand-16.png", ":/pelmorand/pelmorand-32.png"}) {
        icon.addPixmap(QPixmap::fromImage(QImage(QString::fromLatin1(picture), "PNG")));
    }
    return icon;
}

QColor to_qcolor(const Rgb& rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QString to_qstring(const std::string& text) {
    return QString::fromStdString(to_display_utf8(text));
}

namespace {

// The frame the window manager adds around a window: taken from a framed window of the program
// when there is one, else an estimate (a caption above, thin borders), as Qt's dialogs guess it.
QSize frame_extra(const QWidget& window) {
    if (window.isVisible() && window.frameGeometry() != window.geometry()) {
        return window.frameGeometry().size() - window.geometry().size();
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && !other->isMinimized() &&
            other->frameGeometry() != other->geometry()) {
            return other->frameGeometry().size() - other->geometry().size();
        }
    }
    return {2, 26};
}

void centre_on_screen(QWidget& window) {
    const QScreen* screen = window.isVisible() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize outer = window.size() + frame_extra(window);
    // move() places the frame's top-left corner.
    window.move(area.x() + (area.width() - outer.width()) / 2,
                area.y() + (area.height() - outer.height()) / 2);
}

// Moves the window onto the exact centre once it is first exposed, then removes itself.
class CentreWhenExposed final : public QObject {
public:
    CentreWhenExposed(QWidget& window, QWindow& handle) : QObject(&handle), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            centre_on_screen(window_);
            deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
};

}  // namespace

bool on_wayland() {
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

void show_centred(QWidget& window) {
    centre_on_screen(window);
    window.show();
    if (QWindow* handle = window.windowHandle()) {
        handle->installEventFilter(new CentreWhenExposed(window, *handle));
    }
}

}  // namespace pelmorand
