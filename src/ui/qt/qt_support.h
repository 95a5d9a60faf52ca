#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

#include "engine/controls.h"

class QWidget;

namespace pelmorand {

// The faces the windows were designed with. Where a face is missing (on Linux all of them are)
// the nearest installed one stands in: Liberation Sans and Liberation Mono have the widths of
// Arial and Courier New, and Arial's widths are close to the small dialog face.
enum class Face { MsSansSerif, System, Arial, CourierNew };
QFont window_font(Face face, double points, bool bold = false);

// The font of every control without a font of its own: "MS Sans Serif" 8.25 point.
inline QFont control_font() { return window_font(Face::MsSansSerif, 8.25); }

QColor to_qcolor(const Rgb& rgb);

// A text of the model as the widgets show it (UTF-8, or Windows-1252 from older files).
QString to_qstring(const std::string& text);

// Places a top-level window so that its frame is centred on the available area of the screen
// it is on (the primary screen before it is shown).
void centre_on_screen(QWidget& window);

}  // namespace pelmorand
