// Starts the program: checks the desktop, then loads the main window and shows it.
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QtGlobal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/command/command_line.h"
#include "app/command/request_handling.h"
#include "app/command/request_protocol.h"
#include "app/font_config_warm_up.h"
#include "app/linux_desktop.h"
#include "app/single_instance.h"
#include "app/software_painting.h"
#include "pelmorand/version.h"
#include "platform/login_start_program.h"
#include "platform/xdg_autostart.h"
#include "ui/main_window_model.h"
#include "ui/qt/after_first_paint.h"
#include "ui/qt/main_window.h"
#include "ui/qt/preferences_window.h"
#include "ui/qt/qt_support.h"
#include "ui/qt/secondary_windows_qt.h"
#include "ui/qt/tray_icon.h"

namespace {

int refuse_to_start(int& argc, char** argv, const std::string& problem) {
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::Critical, pelmorand::kWindowTitle, QString::fromStdString(problem),
                    QMessageBox::Ok);
    box.exec();
    return 1;
}

// Brings the program's window to the front for a later start: the main window, restored if
// minimised, or, once it has been closed, the window that keeps the program alive.
void bring_to_front(QWidget& main_window) {
    QWidget* window = &main_window;
    if (!main_window.isVisible()) {
        window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->isWindow()) {
                window = top;
                break;
            }
        }
        if (window == nullptr) {
            return;
        }
    }
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (pelmorand::on_wayland() && window->isVisible()) {
        // Mutter brings a minimised Wayland window back only when it is mapped anew.
        window->hide();
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// The display whose copy of the program a start belongs to, as the single-copy channel names it.
std::string instance_display(bool wayland) {
    return qEnvironmentVariable(wayland ? "WAYLAND_DISPLAY" : "DISPLAY").toStdString();
}

// Sends a request of the command line to the running copy and says what came of it. nullopt
// when no copy runs and the request is --run: this start then becomes the copy that runs.
std::optional<int> send_request(int& argc, char** argv, pelmorand::CommandLine::Request request,
                                bool wayland) {
    std::string problem;
    const std::optional<pelmorand::InstancePaths> paths =
        pelmorand::instance_paths(instance_display(wayland), problem);
    pelmorand::RequestAnswer answer;
    pelmorand::AskOutcome outcome = pelmorand::AskOutcome::NotRunning;
    if (paths) {
        QCoreApplication asking(argc, argv);  // the local socket needs one; gone before the GUI's
        outcome = pelmorand::SingleInstance::ask(*paths, request, answer);
    }
    const std::optional<pelmorand::AskReport> report =
        pelmorand::report_of(request, outcome, answer);
    if (!report) return std::nullopt;
    std::cout << report->out;
    std::cerr << report->err;
    return report->status;
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is read before anything needs a display.
    const pelmorand::CommandLine command_line =
        pelmorand::parse_command_line({argv + (argc > 0 ? 1 : 0), argv + argc});
    switch (command_line.action) {
        case pelmorand::CommandLine::Action::ShowHelp:
            std::cout << pelmorand::help_text();
            return 0;
        case pelmorand::CommandLine::Action::ShowVersion:
            std::cout << pelmorand::version_text();
            return 0;
        case pelmorand::CommandLine::Action::Misused:
            std::cerr << "pelmorand: unknown argument '" << command_line.offending << "'\n"
                      << pelmorand::usage_line() << '\n';
            return 2;
        case pelmorand::CommandLine::Action::Start: break;
    }

    // A start that shows a window needs the fonts; their configuration loads meanwhile. A
    // request to the running copy shows none.
    std::optional<pelmorand::FontConfigWarmUp> font_config;
    if (command_line.request == pelmorand::CommandLine::Request::None) {
        font_config.emplace();
    }
    pelmorand::DesktopCheck check = pelmorand::check_desktop();
    const bool run_at_start = command_line.request == pelmorand::CommandLine::Request::Run;
    if (command_line.request != pelmorand::CommandLine::Request::None) {
        if (const std::optional<int> status =
                send_request(argc, argv, command_line.request, check.wayland)) {
            return *status;
        }
        font_config.emplace();  // --run with no copy running: this start shows the window
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (check.wayland) {
            // On Wayland the program works through the desktop's portals, and its capture
            // overlay must be a Wayland surface to see where the user points.
            // Without the toolkit's Wayland plugin, XWayland still shows the windows.
            qputenv("QT_QPA_PLATFORM", "wayland;xcb");
        } else if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            // The program moves and reads the X pointer, so its windows belong on the same X
            // display.
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
    }
    if (check.wayland) {
        pelmorand::paint_wayland_windows_in_software();
    }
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
    // The desktop entry the window belongs to, for docks and task bars.
    QGuiApplication::setDesktopFileName("org.pelmorand.Pelmorand");

    // One copy per user and display: a later start hands over to the running copy and ends here,
    // before it reads or writes any of the program's files.
    pelmorand::SingleInstance single_instance;
    std::string unguarded_because;
    const std::optional<pelmorand::InstancePaths> instance_paths =
        pelmorand::instance_paths(instance_display(check.wayland), unguarded_because);
    if (!instance_paths) {
        std::cerr << "pelmorand: " << unguarded_because
                  << "; starting without the check for a running copy\n";
    } else {
        switch (single_instance.claim(*instance_paths)) {
            case pelmorand::SingleInstance::Claim::HandedOver: return 0;
            case pelmorand::SingleInstance::Claim::OtherCopySilent:
                std::cerr << "pelmorand: a copy of the program is already running on this display "
                             "but does not answer\n";
                return 1;
            case pelmorand::SingleInstance::Claim::OnlyCopy:
            case pelmorand::SingleInstance::Claim::NoPrivateFolder: break;
        }
    }

    std::unique_ptr<pelmorand::LinuxDesktop> desktop;
    try {
        desktop =
            check.wayland
                ? std::make_unique<pelmorand::LinuxDesktop>(pelmorand::LinuxDesktop::WaylandStart{})
                : std::make_unique<pelmorand::LinuxDesktop>(std::move(check.x11));
    } catch (const std::exception& error) {
        std::cerr << "pelmorand: " << error.what() << '\n';
        QMessageBox box(QMessageBox::Critical, pelmorand::kWindowTitle,
                        QString::fromUtf8(error.what()), QMessageBox::Ok);
        box.exec();
        return 1;
    }

    font_config->finish();  // before the first widget asks the toolkit for a font
    pelmorand::QtSecondaryWindows windows(desktop->bundle().program_files);
    pelmorand::MainWindowModel model(desktop->bundle(), windows);
    windows.attach(model.state());
    pelmorand::MainWindow window(model);
    QApplication::setWindowIcon(window.windowIcon());
    if (pelmorand::DeferredWaylandInput* wayland = desktop->wayland()) {
        window.use_capture_overlay([wayland] { return wayland->capture_screen(); },
                                   [wayland](QScreen* screen, QPointF at, QSize window) {
                                       wayland->pointed_and_pressed(
                                           screen, at.x(), at.y(), window.width(), window.height());
                                   });
    }
    single_instance.on_activation([&window] { bring_to_front(window); });
    single_instance.on_request([&model, &window](pelmorand::CommandLine::Request request) {
        return pelmorand::answer_request(
            request, model, [&window] { window.sync(); },
            [&window] {
                // The window closes as with Exit (nothing saved), and the program ends even when
                // another of its windows is open.
                window.close();
                QCoreApplication::quit();
            });
    });

    // The Preferences window, and the tray icon whose showing it may change.
    std::unique_ptr<pelmorand::TrayIcon> tray;
    pelmorand::XdgAutostart login_start(pelmorand::login_start_program(
        std::getenv("APPIMAGE"), std::getenv("APPDIR"), pelmorand::running_program_file()));
    pelmorand::PreferencesWindowOpener preferences([&model, &login_start, &tray] {
        return std::make_unique<pelmorand::PreferencesWindowModel>(
            model.preferences(), login_start,
            [&model, &tray](const pelmorand::Preferences& chosen, std::string& error) {
                const bool saved = model.set_preferences(chosen, &error);
                tray->follow_preference();
                return saved;
            });
    });
    window.on_preferences([&preferences] { preferences.show(); });
    tray = std::make_unique<pelmorand::TrayIcon>(
        model, pelmorand::TrayIcon::Hooks{[&window] { bring_to_front(window); },
                                          [&preferences] { preferences.show(); },
                                          [&window] {
                                              // As Exit does, even with another window open.
                                              window.close();
                                              QCoreApplication::quit();
                                          },
                                          [&window] { window.sync(); }});

    // The load restores surf.ini and pelmorand.ini before the window is first seen.
    model.start_up();
    for (const std::string& problem : model.preference_problems()) {
        std::cerr << "pelmorand: " << problem << '\n';
    }
    window.sync();
    window.show_centred();
    // What the window does not show waits until it is up: the session bus's lock reports and the
    // tray icon (whose look-up for a tray asks the session bus and the X server).
    pelmorand::after_first_paint(window, [&desktop, &tray] {
        desktop->start_session_watch();
        tray->follow_preference();
    });
    QTimer run_when_shown;
    if (run_at_start) {
        // --run with no copy running: this copy runs once the desktop shows its window (a window
        // minimised before the window manager has mapped it would come up normal all the same).
        run_when_shown.setInterval(100);
        QObject::connect(&run_when_shown, &QTimer::timeout, &window, [&] {
            if (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
                return;
            }
            run_when_shown.stop();
            model.request_run();
            window.sync();
        });
        run_when_shown.start();
    }

    if (check.wayland) {
        // What the Wayland desktop's portals offer is asked once the window is up: a slow or hung
        // portal keeps only the runs waiting (RUN's tooltip says why), never the window.
        pelmorand::check_wayland_portals(&window, [&](pelmorand::WaylandPortalCheck portals) {
            if (!portals.problem.empty()) {
                std::cerr << "pelmorand: " << portals.problem << '\n';
                QMessageBox box(QMessageBox::Critical, pelmorand::kWindowTitle,
                                QString::fromStdString(portals.problem), QMessageBox::Ok, &window);
                box.exec();
                QCoreApplication::exit(1);
                return;
            }
            desktop->portals_answered(std::move(portals));
        });
    }
    return app.exec();
}
