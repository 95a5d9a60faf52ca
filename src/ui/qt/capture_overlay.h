#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>

class QScreen;

namespace pelmorand {

// Where no program may read the global pointer or the Enter key (Wayland), a capture is made
// here: a full-screen, nearly transparent window over one monitor with a one-line hint. The user
// points and presses Enter, or clicks; Escape gives up.
class CaptureOverlay final : public QWidget {
public:
    struct Hooks {
        std::function<QScreen*()> screen;                     // the monitor to cover
        // Where, in logical pixels from the window's corner, and the window's own size (a
        // maximised window may stand after the desktop's panels).
        std::function<void(QScreen*, QPointF, QSize)> pointed;
        std::function<void()> cancelled;
    };
    explicit CaptureOverlay(Hooks hooks);

    // Covers the hooks' monitor and takes the keyboard; does nothing when already shown.
    void open();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void point_at(QPointF local);

    Hooks hooks_;
    QScreen* screen_ = nullptr;
    QPointF last_pointer_{-1, -1};
};

}  // namespace pelmorand
