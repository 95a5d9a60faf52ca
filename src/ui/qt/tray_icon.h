#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

namespace pelmorand {

class MainWindowModel;

// The program's icon in the desktop's tray (a StatusNotifierItem where the session bus has a
// watcher, else the X11 tray): its tooltip is the status line, its menu runs or stops a run,
// shows the window or the Preferences, or quits; a click shows the window. Where the desktop has
// no tray, or the preference is off, there is no icon and nothing else changes.
class TrayIcon final : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void()> show_window;
        std::function<void()> show_preferences;
        std::function<void()> quit;
        std::function<void()> after_change;  // the main window shows what a menu entry changed
    };
    TrayIcon(MainWindowModel& model, Hooks hooks);

    // Shows the icon or takes it away, as the tray preference says, where the desktop has a tray.
    void follow_preference();
    // Brings the tooltip and the menu up to date with the model.
    void refresh();
    bool shown() const { return icon_.isVisible(); }
    // The text the tooltip shows; for the tests.
    QString tooltip() const { return icon_.toolTip(); }
    QMenu& menu() { return menu_; }

private:
    MainWindowModel& model_;
    Hooks hooks_;
    QSystemTrayIcon icon_;
    QMenu menu_;
    QAction* run_now_ = nullptr;
    QAction* stop_ = nullptr;
    // The status line counts the autorun down by the second.
    QTimer refresh_timer_;
};

}  // namespace pelmorand
