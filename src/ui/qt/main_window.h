#pragma once

#include <QMainWindow>
#include <QSize>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/main_window_bindings.h"
#include "ui/qt/capture_overlay.h"
#include "ui/qt/twips.h"
#include "ui/window_layout.h"

namespace pelmorand {

class ClientArea;
class MainWindowModel;

// The main window's widgets. They show the model's controls and turn the user's actions into the
// model's handlers; the model decides everything else, including which timers run. After every
// call into the model the view re-reads it (sync), with the widgets' signals blocked, so a value
// set in code never runs a handler a second time.
//
// The widgets come from the layout table, named as it names them ("listPathEdit",
// "positionButton0"), so tests and tools can find them.
class MainWindow final : public QMainWindow {
public:
    // `dpi` lays the window out for that many dots per inch; 0 takes the screen's logical DPI.
    explicit MainWindow(MainWindowModel& model, double dpi = 0);

    // Mirrors the model: texts, values, enabled flags, caption, indicators, printed links,
    // timers and window state.
    void sync();
    // Shows the window for the first time, centred on the screen.
    void show_centred();
    // The size the window keeps in the normal state: the client area of the layout with the menu
    // bar above it. The window manager's frame comes on top.
    QSize fixed_size() const { return fixed_size_; }
    // Where the global Enter key cannot be read (Wayland): a capture is made on a pointing
    // overlay, whose point goes to `pointed` before the capture's poll runs.
    void use_capture_overlay(std::function<QScreen*()> screen,
                             std::function<void(QScreen*, QPointF, QSize)> pointed);
    // What the Program menu's "Preferences…" opens.
    void on_preferences(std::function<void()> show_preferences) {
        show_preferences_ = std::move(show_preferences);
    }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build_controls();
    void build_menu();
    void run_command(layout::Command command);
    void set_tab_order();
    void connect_controls();
    // Runs a model handler for the user or a timer, then shows what it changed.
    template <typename Handler>
    void handle(Handler&& handler);
    void on_idle_tick();
    void sync_widgets();
    void forget_shown();
    void sync_window_state();
    // Minimised by the model and on screen so: the widgets are out of sight and wait.
    bool out_of_sight() const;
    void enforce_fixed_size();

    MainWindowModel& model_;
    TwipsScale scale_;
    ClientArea* client_ = nullptr;

    std::map<std::pair<layout::Role, int>, QWidget*> widgets_;
    // A control of the layout with its binding row, for connecting and mirroring it.
    struct BoundWidget {
        const MainWindowBinding* row;
        layout::Kind kind;
        QWidget* widget;
        // The value last shown, so a tick that changed nothing converts and sets nothing;
        // empty until first shown and after the user edited the widget.
        std::optional<FieldValue> shown;
    };
    std::vector<BoundWidget> bound_;

    // Children of the window, so they are found by name like the controls.
    QTimer idle_watch_timer_;  // idle watch
    QTimer run_ticker_timer_;  // run tick
    QTimer capture_poll_timer_;  // Enter-key poll of a pending capture
    QTimer list_load_poll_timer_;  // takes up a link list read on a worker thread

    QSize fixed_size_;
    bool first_show_ = true;
    bool restoring_ = false;  // a restore to normal was asked for and may not have arrived yet
    bool closed_ = false;
    std::unique_ptr<CaptureOverlay> capture_overlay_;
    bool hidden_for_minimise_ = false;  // Wayland: minimised, to come back through hide and show
    std::function<void()> show_preferences_;  // the Program menu's Preferences entry
    std::string shown_run_waiting_reason_;  // RUN's tooltip: why a run waits, or nothing
    bool widgets_behind_ = false;  // the model changed while out of sight; shown on the way back
};

}  // namespace pelmorand
