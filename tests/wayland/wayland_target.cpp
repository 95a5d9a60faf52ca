// A Wayland window for the end-to-end tests on the headless GNOME session: it covers the monitor
// (full screen, so its own coordinates are the monitor's) in one plain colour the tests can tell
// from everything else, and appends every left button press and release it receives to the log
// file named by its argument, as "press X Y" or "release X Y", one line each. It writes "ready"
// once it is shown.
//   wayland_target LOG_FILE
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>
#include <QWidget>

#include <cstdio>

namespace {

class Target : public QWidget {
public:
    explicit Target(QFile* log) : log_(log) {
        setWindowTitle("Pelmorand Wayland target");
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 160, 0));
    }
    void showEvent(QShowEvent*) override { write("ready"); }
    void mousePressEvent(QMouseEvent* event) override { record("press", event); }
    void mouseReleaseEvent(QMouseEvent* event) override { record("release", event); }

private:
    void record(const char* what, QMouseEvent* event) {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        const QPoint at = event->position().toPoint();
        write(QString("%1 %2 %3").arg(what).arg(at.x()).arg(at.y()));
    }
    void write(const QString& line) {
        QTextStream(log_) << line << "\n";
        log_->flush();
    }
    QFile* log_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: wayland_target LOG_FILE\n");
        return 2;
    }
    QFile log(QString::fromLocal8Bit(argv[1]));
    if (!log.open(QIODevice::Append | QIODevice::Text)) {
        return 3;
    }
    Target target(&log);
    target.showFullScreen();
    return app.exec();
}
