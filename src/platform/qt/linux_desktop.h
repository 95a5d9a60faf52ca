#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"
#include "platform/fixed_seed_random.h"
#include "platform/qt/qt_desktop.h"
#include "platform/steady_clock.h"
#include "platform/x11/x11_input.h"

namespace pelmorand {

// Whether this session offers what the program needs (an X display with XTEST and XInput 2.1;
// a Wayland-only session does not). Called before the toolkit starts, since the toolkit cannot
// open a window without a display.
struct DesktopCheck {
    bool can_open_windows = false;  // a display is there: a problem can be shown in a message box
    std::string problem;            // empty when the desktop is usable; else a sentence for the user
};
DesktopCheck check_desktop();

// The desktop of a Linux X11 session: the pointer, the Enter key and the monitors through the
// program's own X connection, the rest through Qt. Create it only after check_desktop() found no
// problem and after the QApplication exists.
class LinuxDesktop {
public:
    // Throws std::runtime_error with a sentence for the user when the X display cannot be
    // opened after all (it went away since check_desktop()).
    LinuxDesktop();

    Desktop bundle() {
        return {*input_, *input_, browser_, clock_, sound_, dialogs_, *input_, files_, random_};
    }

private:
    std::unique_ptr<X11Input> input_;
    QtBrowser browser_;
    SteadyClock clock_;
    QtSound sound_;
    QtDialogs dialogs_;
    QtProgramFiles files_;
    FixedSeedRandom random_;
};

}  // namespace pelmorand
