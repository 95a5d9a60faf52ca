#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace pelmorand {

// Whether this session offers what the program needs (an X display with XTEST and XInput 2.1;
// a Wayland-only session does not). Called before the toolkit starts, since the toolkit cannot
// open a window without a display.
struct DesktopCheck {
    bool can_open_windows = false;  // a display is there: a problem can be shown in a message box
    std::string problem;            // empty when the desktop is usable; else a sentence for the user
};
DesktopCheck check_desktop();

// The desktop of this system. Call only after check_desktop() found no problem and after the
// toolkit's application object exists.
std::unique_ptr<Desktop> make_desktop();

}  // namespace pelmorand
