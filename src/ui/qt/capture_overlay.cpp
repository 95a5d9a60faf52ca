#include "ui/qt/capture_overlay.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace pelmorand {
namespace {

Q_LOGGING_CATEGORY(lcCapture, "pelmorand.capture", QtInfoMsg)

// Barely visible, so the user sees what lies below, yet a surface that takes the pointer.
constexpr int kShadeAlpha = 12;
const char* const kHint =
    "Point at the place to click and press Enter (or click there). Escape cancels.";

}  // namespace

CaptureOverlay::CaptureOverlay(Hooks hooks) : QWidget(nullptr), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("captureOverlay"));
    setWindowTitle(QStringLiteral("Pelmorand: point at a position"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void CaptureOverlay::open() {
    if (isVisible()) {
        return;
    }
    screen_ = hooks_.screen ? hooks_.screen() : QGuiApplication::primaryScreen();
    last_pointer_ = {-1, -1};
    if (screen_ != nullptr) {
        setScreen(screen_);
    }
    // Maximised rather than full screen: Mutter shows a full-screen window over black, so a
    // see-through one would black the monitor out. No size of its own first: a window mapped at
    // the monitor's size is placed like any new window (seen a few pixels off the corner) and
    // may stay there, and the pointed place would be off by as much.
    showMaximized();
    qCDebug(lcCapture) << "overlay on" << (screen_ != nullptr ? screen_->name() : QString()) << geometry();
    raise();
    activateWindow();
    setFocus();
}

void CaptureOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, kShadeAlpha));
    const QString hint = QString::fromUtf8(kHint);
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    painter.setFont(font);
    const QRect text = painter.fontMetrics().boundingRect(hint).adjusted(-12, -6, 12, 6);
    const QRect band(QPoint((width() - text.width()) / 2, 24), text.size());
    painter.fillRect(band, QColor(255, 255, 225, 235));
    painter.setPen(Qt::black);
    painter.drawText(band, Qt::AlignCenter, hint);
}

void CaptureOverlay::keyPressEvent(QKeyEvent* event) {
    qCDebug(lcCapture) << "key" << event->key();
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            QPointF at = last_pointer_;
            if (at.x() < 0) {
                // No motion seen over the overlay yet: where the toolkit last saw the pointer.
                at = mapFromGlobal(QCursor::pos(screen_ != nullptr ? screen_ : screen()));
            }
            point_at(at);
            return;
        }
        case Qt::Key_Escape:
            hide();
            if (hooks_.cancelled) {
                hooks_.cancelled();
            }
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void CaptureOverlay::mouseMoveEvent(QMouseEvent* event) {
    qCDebug(lcCapture) << "motion" << event->position();
    last_pointer_ = event->position();
}

void CaptureOverlay::enterEvent(QEnterEvent* event) {
    // The pointer may come in and rest: its place is known from here on, without any motion.
    last_pointer_ = event->position();
}

void CaptureOverlay::mousePressEvent(QMouseEvent* event) {
    qCDebug(lcCapture) << "press" << event->button() << event->position();
    if (event->button() == Qt::LeftButton) {
        point_at(event->position());
    }
}

void CaptureOverlay::point_at(QPointF local) {
    // The monitor the desktop put the window on; covering it, the window's pixels are the
    // monitor's (a Wayland window never learns its place on the desktop).
    QScreen* on = screen() != nullptr ? screen() : screen_;
    hide();
    if (hooks_.pointed && on != nullptr) {
        hooks_.pointed(on, local, size());
    }
}

}  // namespace pelmorand
