#include "ui/qt/layout_widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>

#include "ui/qt/client_area.h"
#include "ui/qt/qt_support.h"

namespace pelmorand {
namespace {

void set_text_colour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// An option button or check box lower than its round or square indicator would cut the
// indicator off; it grows to the indicator's height about the same middle line.
QRect fit_indicator(const QWidget& button, QStyle::PixelMetric metric, QRect where) {
    const int needed = button.style()->pixelMetric(metric, nullptr, &button);
    if (where.height() < needed) {
        const int extra = needed - where.height();
        where.adjust(0, -(extra / 2), 0, extra - extra / 2);
    }
    return where;
}

void sync_text(QLineEdit* box, const std::string& text) {
    const QString shown = to_qstring(text);
    if (box->text() != shown) {
        const QSignalBlocker blocker(box);
        box->setText(shown);
    }
}

// 0 unchecked, 1 checked, 2 greyed (a value surf.ini can hold).
void sync_check(QCheckBox* box, int16_t value) {
    const Qt::CheckState state = value == 1   ? Qt::Checked
                                 : value == 2 ? Qt::PartiallyChecked
                                              : Qt::Unchecked;
    const QSignalBlocker blocker(box);
    box->setTristate(state == Qt::PartiallyChecked);
    if (box->checkState() != state) {
        box->setCheckState(state);
    }
}

void sync_widget(layout::Kind kind, QWidget* widget, const FieldValue& value) {
    switch (kind) {
        case layout::Kind::TextBox:
            sync_text(static_cast<QLineEdit*>(widget), text_of(value));
            break;
        case layout::Kind::CheckBox:
            sync_check(static_cast<QCheckBox*>(widget), int16_of(value));
            break;
        case layout::Kind::Option: {
            auto* option = static_cast<QRadioButton*>(widget);
            if (number_of(value) != 0 && !option->isChecked()) {
                // The group unchecks the others; their clicked() is not raised by code.
                const QSignalBlocker blocker(option);
                option->setChecked(true);
            }
            break;
        }
        case layout::Kind::Button: widget->setEnabled(number_of(value) != 0); break;
        case layout::Kind::Heading:
        case layout::Kind::Label: {
            auto* label = static_cast<QLabel*>(widget);
            const QString caption = to_qstring(text_of(value));
            if (label->text() != caption) {
                label->setText(caption);
            }
            break;
        }
        case layout::Kind::Indicator: {
            const Rgb colour = colour_of(value);
            static_cast<IndicatorShape*>(widget)->set_state(to_qcolor(colour),
                                                            colour == Controls::kPositionSet);
            break;
        }
    }
}

QWidget* make_widget(const layout::ControlLayout& placed, QWidget* area, const TwipsScale& scale) {
    const QRect where = scale.rect(placed.rect);
    switch (placed.kind) {
        case layout::Kind::Heading:
        case layout::Kind::Label: {
            auto* label = new QLabel(placed.caption, area);
            label->setGeometry(where);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // Labels are opaque, so a printed link line does not run through their caption.
            label->setAutoFillBackground(true);
            if (placed.kind == layout::Kind::Heading) {
                label->setFont(window_font(placed.font));
            }
            return label;
        }
        case layout::Kind::Option: {
            auto* option = new QRadioButton(placed.caption, area);
            option->setGeometry(fit_indicator(*option, QStyle::PM_ExclusiveIndicatorHeight, where));
            option->setAutoFillBackground(true);
            return option;
        }
        case layout::Kind::CheckBox: {
            auto* box = new QCheckBox(placed.caption, area);
            box->setGeometry(fit_indicator(*box, QStyle::PM_IndicatorHeight, where));
            box->setAutoFillBackground(true);
            return box;
        }
        case layout::Kind::Button: {
            auto* button = new QPushButton(placed.caption, area);
            button->setGeometry(where);
            button->setAutoDefault(false);
            return button;
        }
        case layout::Kind::TextBox: {
            auto* box = new QLineEdit(area);
            box->setGeometry(where);
            return box;
        }
        case layout::Kind::Indicator: {
            auto* shape = new IndicatorShape(placed.index, area);
            shape->setGeometry(where);
            return shape;
        }
    }
    return new QWidget(area);
}

}  // namespace

QWidget* make_layout_widget(const layout::ControlLayout& placed, QWidget* area,
                            const TwipsScale& scale) {
    QWidget* widget = make_widget(placed, area, scale);
    widget->setObjectName(QString::fromStdString(layout::object_name(placed)));
    if (placed.tooltip != nullptr) {
        widget->setToolTip(placed.tooltip);
    }
    // What a screen reader calls a control whose visible text alone would not say what it is;
    // an indicator names itself after its state.
    if (!placed.accessible_name.empty() && placed.kind != layout::Kind::Indicator) {
        widget->setAccessibleName(QString::fromStdString(placed.accessible_name));
    }
    if (placed.kind != layout::Kind::Heading && placed.font.face != layout::Face::MsSansSerif) {
        widget->setFont(window_font(placed.font));
    }
    if (placed.text_colour) {
        set_text_colour(widget, to_qcolor(*placed.text_colour));
    }
    return widget;
}

void show_layout_value(layout::Kind kind, QWidget* widget, const FieldValue& value) {
    sync_widget(kind, widget, value);
}

}  // namespace pelmorand
