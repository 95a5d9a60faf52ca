#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "ui/preferences_window_bindings.h"
#include "ui/preferences_window_model.h"
#include "ui/qt/twips.h"

namespace pelmorand {

// The Preferences window's widgets, from its layout table, bound to a model through its rows.
// OK keeps what the window shows (or says in the window why not, and stays open); Cancel, Escape
// and the close box keep nothing. Enter is OK.
class PreferencesWindow final : public QDialog {
    Q_OBJECT

public:
    PreferencesWindow(std::unique_ptr<PreferencesWindowModel> model, const TwipsScale& scale);
    const PreferencesWindowModel& model() const { return *model_; }

private:
    void sync();
    void ok();

    std::unique_ptr<PreferencesWindowModel> model_;
    struct BoundWidget {
        const PreferencesWindowBinding* row;
        layout::Kind kind;
        QWidget* widget;
    };
    std::vector<BoundWidget> bound_;
};

// Opens the Preferences window, one at a time: a second call brings the open one forward. Each
// window starts from a fresh model, so what a cancelled window showed is gone.
class PreferencesWindowOpener {
public:
    using MakeModel = std::function<std::unique_ptr<PreferencesWindowModel>()>;
    // `dpi` as for MainWindow: 0 takes the screen's logical DPI.
    explicit PreferencesWindowOpener(MakeModel make_model, double dpi = 0);
    ~PreferencesWindowOpener();
    PreferencesWindowOpener(const PreferencesWindowOpener&) = delete;
    PreferencesWindowOpener& operator=(const PreferencesWindowOpener&) = delete;

    void show();
    // The open window, nullptr when none is open.
    PreferencesWindow* window() const { return window_; }

private:
    MakeModel make_model_;
    TwipsScale scale_;
    QPointer<PreferencesWindow> window_;
};

}  // namespace pelmorand
