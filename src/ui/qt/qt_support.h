#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <string>

#include "engine/controls.h"
#include "ui/window_layout.h"

class QWidget;

namespace pelmorand {

// A face of the layout as an installed font. Where a face is missing (on Linux all of them are)
// the nearest installed one stands in: Liberation Sans and Liberation Mono have the widths of
// Arial and Courier New, and Arial's widths are close to the small dialog face.
QFont window_font(const layout::FontStyle& style);

// The font of every control without a font of its own.
inline QFont control_font() {
    return window_font(layout::kControlFont);
}

QColor to_qcolor(const Rgb& rgb);

// The program's icon (16 and 32 pixels), read as the PNG pictures it is: a picture read without
// its format named makes the toolkit load every picture-format plugin to ask each.
QIcon program_icon();

// A text of the model as the widgets show it (UTF-8, or Windows-1252 from older files).
QString to_qstring(const std::string& text);

// Whether the windows are native Wayland windows. Mutter restores a minimised Wayland window
// only when it is mapped anew (hidden, then shown), and never tells the window it was minimised.
bool on_wayland();

// Shows a top-level window with its frame centred on the available area of the screen. The
// window manager's frame is known only once the window is on screen, so the window is placed by
// an estimate first and moved onto the exact centre when it is first exposed.
void show_centred(QWidget& window);

}  // namespace pelmorand
