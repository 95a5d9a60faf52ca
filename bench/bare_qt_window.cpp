// The least a Qt Widgets program shows: one empty window of the given size, the reference for
// the program's start-up time.
//   bare_qt_window WIDTH HEIGHT
#include <QApplication>
#include <QWidget>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare Qt window");
    if (argc > 2) window.setFixedSize(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    return app.exec();
}
