#pragma once

#include "ui/control_binding.h"
#include "ui/qt/twips.h"
#include "ui/window_layout.h"

class QWidget;

namespace pelmorand {

// A control of a layout table as a widget on `area`, at its place for `scale`, with its object
// name, tooltip, font and text colour. Both the main window and the Preferences window are built
// from their tables by this.
QWidget* make_layout_widget(const layout::ControlLayout& placed, QWidget* area,
                            const TwipsScale& scale);

// Shows a control's value (see ControlBinding::value) without raising the widget's signals.
void show_layout_value(layout::Kind kind, QWidget* widget, const FieldValue& value);

}  // namespace pelmorand
