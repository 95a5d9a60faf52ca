#include "ui/qt/preferences_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>
#include <utility>

#include "ui/preferences_window_layout.h"
#include "ui/qt/layout_widgets.h"
#include "ui/qt/qt_support.h"

namespace pelmorand {

PreferencesWindow::PreferencesWindow(std::unique_ptr<PreferencesWindowModel> model,
                                     const TwipsScale& scale)
    : model_(std::move(model)) {
    setObjectName("preferencesWindow");
    setWindowTitle(layout::kPreferencesTitle);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // The program ends with its main window (or from the tray), whether this window is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(control_font());
    setFixedSize(scale.x(layout::kPreferencesClientWidth),
                 scale.y(layout::kPreferencesClientHeight));

    std::map<std::pair<layout::Role, int>, QWidget*> widgets;
    for (const layout::ControlLayout& placed : layout::preferences_window_controls()) {
        widgets[{placed.role, placed.index}] = make_layout_widget(placed, this, scale);
    }
    static_cast<QLabel*>(widgets.at({layout::Role::PreferencesProblem, -1}))->setWordWrap(true);
    for (const PreferencesWindowBinding& row : preferences_window_bindings()) {
        if (!row.control) {
            continue;
        }
        const layout::ControlLayout& placed =
            layout::preferences_window_control(*row.control, row.index);
        QWidget* widget = widgets.at({placed.role, placed.index});
        bound_.push_back({&row, placed.kind, widget});
        if (row.set == nullptr) {
            continue;
        }
        if (placed.kind == layout::Kind::TextBox) {
            connect(static_cast<QLineEdit*>(widget), &QLineEdit::textEdited, this,
                    [this, row = &row](const QString& text) {
                        row->set(*model_, row->index, text.toStdString());
                        sync();
                    });
        } else if (placed.kind == layout::Kind::CheckBox) {
            auto* box = static_cast<QCheckBox*>(widget);
            connect(box, &QCheckBox::clicked, this, [this, row = &row, box] {
                row->set(*model_, row->index, int64_t{box->isChecked() ? 1 : 0});
                sync();
            });
        }
    }
    auto* ok_button = static_cast<QPushButton*>(widgets.at({layout::Role::OkButton, -1}));
    auto* cancel_button = static_cast<QPushButton*>(widgets.at({layout::Role::CancelButton, -1}));
    ok_button->setDefault(true);
    ok_button->setAutoDefault(true);
    connect(ok_button, &QPushButton::clicked, this, [this] { ok(); });
    connect(cancel_button, &QPushButton::clicked, this, [this] { reject(); });
    widgets.at({layout::Role::KeepAwake, -1})->setFocus();
    sync();
}

void PreferencesWindow::sync() {
    const bool hours = model_->working_hours_editable();
    for (const BoundWidget& bound : bound_) {
        show_layout_value(bound.kind, bound.widget, bound.row->value(*model_, bound.row->index));
        const layout::Role role = *bound.row->control;
        if (role == layout::Role::WorkingDay || role == layout::Role::WorkingFrom ||
            role == layout::Role::WorkingTo) {
            bound.widget->setEnabled(hours);
        }
    }
}

void PreferencesWindow::ok() {
    if (model_->accept()) {
        accept();
        return;
    }
    sync();  // the window stays open and says why
}

PreferencesWindowOpener::PreferencesWindowOpener(MakeModel make_model, double dpi)
    : make_model_(std::move(make_model)), scale_(TwipsScale::for_screen(dpi)) {}

PreferencesWindowOpener::~PreferencesWindowOpener() {
    delete window_.data();
}

void PreferencesWindowOpener::show() {
    if (window_ != nullptr) {
        if (window_->isMinimized()) {
            window_->showNormal();
        }
        window_->raise();
        window_->activateWindow();
        return;
    }
    window_ = new PreferencesWindow(make_model_(), scale_);
    show_centred(*window_);
}

}  // namespace pelmorand
