#pragma once

namespace pelmorand {

// Opens the main window's two secondary windows. The view implements it with real windows;
// tests record the calls. Showing a window that is already open only raises it.
class SecondaryWindows {
public:
    virtual ~SecondaryWindows() = default;
    virtual void show_info_window() = 0;  // the capture's "Info" window
    virtual void show_help_window() = 0;  // the "Help" window with ger.tut
};

}  // namespace pelmorand
