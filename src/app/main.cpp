// Starts the program: checks the desktop, then loads the main window and shows it.
#include <QApplication>
#include <QMessageBox>
#include <QtGlobal>
#include <exception>
#include <iostream>
#include <memory>

#include "pelmorand/version.h"
#include "platform/qt/linux_desktop.h"
#include "ui/main_window_model.h"
#include "ui/qt/main_window.h"
#include "ui/qt/secondary_windows_qt.h"

namespace {

int refuse_to_start(int& argc, char** argv, const std::string& problem) {
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::Critical, pelmorand::kWindowTitle, QString::fromStdString(problem),
                    QMessageBox::Ok);
    box.exec();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The program moves and reads the X pointer, so its windows belong on the same X display;
    // a Wayland session with XWayland would otherwise get native Wayland windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }

    const pelmorand::DesktopCheck check = pelmorand::check_desktop();
    if (!check.problem.empty()) {
        // Said on stderr too, for a start from a terminal or a session log.
        std::cerr << "pelmorand: " << check.problem << '\n';
        if (!check.can_open_windows) {
            return 1;
        }
        return refuse_to_start(argc, argv, check.problem);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("Pelmorand");
    QApplication::setApplicationVersion(pelmorand::kVersion);

    std::unique_ptr<pelmorand::LinuxDesktop> desktop;
    try {
        desktop = std::make_unique<pelmorand::LinuxDesktop>();
    } catch (const std::exception& error) {
        std::cerr << "pelmorand: " << error.what() << '\n';
        QMessageBox box(QMessageBox::Critical, pelmorand::kWindowTitle, QString::fromUtf8(error.what()),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }

    pelmorand::QtSecondaryWindows windows(desktop->bundle().program_files);
    pelmorand::MainWindowModel model(desktop->bundle(), windows);
    windows.attach(model.state());
    pelmorand::MainWindow window(model);
    QApplication::setWindowIcon(window.windowIcon());

    // The load restores surf.ini into the controls before the window is first seen.
    model.start_up();
    window.sync();
    window.show_centred();
    return app.exec();
}
