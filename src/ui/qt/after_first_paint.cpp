#include "ui/qt/after_first_paint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <utility>

namespace pelmorand {
namespace {

// Watches the window's events until its first paint, then hands the work to the event loop's
// next turn (by then the painted picture has gone to the display) and goes away.
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> work, int latest_ms)
        : QObject(&window), work_(std::move(work)) {
        window.installEventFilter(this);
        QTimer::singleShot(latest_ms, this, [this] { run_soon(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            run_soon();
        }
        return false;
    }

private:
    void run_soon() {
        if (scheduled_) return;
        scheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            std::function<void()> work = std::move(work_);
            deleteLater();
            work();
        });
    }

    std::function<void()> work_;
    bool scheduled_ = false;
};

}  // namespace

void after_first_paint(QWidget& window, std::function<void()> work, int latest_ms) {
    new FirstPaintWatch(window, std::move(work), latest_ms);
}

}  // namespace pelmorand
