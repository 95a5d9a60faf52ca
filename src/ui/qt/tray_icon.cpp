#include "ui/qt/tray_icon.h"

#include <QIcon>
#include <QLoggingCategory>

#include "ui/main_window_model.h"
#include "ui/qt/qt_support.h"

namespace pelmorand {
namespace {

Q_LOGGING_CATEGORY(lcTray, "pelmorand.tray")

constexpr int kRefreshIntervalMs = 1000;

}  // namespace

TrayIcon::TrayIcon(MainWindowModel& model, Hooks hooks)
    : model_(model), hooks_(std::move(hooks)), refresh_timer_(this) {
    setObjectName("trayIcon");
    icon_.setIcon(program_icon());
    icon_.setObjectName("trayIconItem");

    run_now_ = menu_.addAction("Run now");
    run_now_->setObjectName("trayRunNowAction");
    stop_ = menu_.addAction("Stop");
    stop_->setObjectName("trayStopAction");
    QAction* show_window = menu_.addAction("Show window");
    show_window->setObjectName("trayShowWindowAction");
    QAction* preferences = menu_.addAction("Preferences\u2026");
    preferences->setObjectName("trayPreferencesAction");
    menu_.addSeparator();
    QAction* quit = menu_.addAction("Quit");
    quit->setObjectName("trayQuitAction");
    icon_.setContextMenu(&menu_);

    connect(run_now_, &QAction::triggered, this, [this] {
        if (model_.request_run() == MainWindowModel::RunRequest::CapturePending) {
            qCInfo(lcTray, "a capture waits for Enter: no run now");
        }
        hooks_.after_change();
        refresh();
    });
    connect(stop_, &QAction::triggered, this, [this] {
        model_.request_stop();
        hooks_.after_change();
        refresh();
    });
    connect(show_window, &QAction::triggered, this, [this] { hooks_.show_window(); });
    connect(preferences, &QAction::triggered, this, [this] { hooks_.show_preferences(); });
    connect(quit, &QAction::triggered, this, [this] { hooks_.quit(); });
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    hooks_.show_window();
                }
            });
    // Right before the menu opens, it says what applies now.
    connect(&menu_, &QMenu::aboutToShow, this, [this] { refresh(); });

    refresh_timer_.setInterval(kRefreshIntervalMs);
    connect(&refresh_timer_, &QTimer::timeout, this, [this] { refresh(); });
}

void TrayIcon::follow_preference() {
    const bool wanted = model_.preferences().tray_icon && QSystemTrayIcon::isSystemTrayAvailable();
    if (wanted == icon_.isVisible()) {
        return;
    }
    if (wanted) {
        refresh();
        icon_.show();
        refresh_timer_.start();
    } else {
        refresh_timer_.stop();
        icon_.hide();
    }
}

void TrayIcon::refresh() {
    const bool running = model_.running();
    // Run now or Stop, whichever applies; no run while a capture waits for its Enter.
    run_now_->setVisible(!running);
    run_now_->setEnabled(!model_.controls().capture_poll.enabled);
    stop_->setVisible(running);
    const QString status = to_qstring(model_.status_line());
    if (icon_.toolTip() != status) {
        icon_.setToolTip(status);
    }
}

}  // namespace pelmorand
