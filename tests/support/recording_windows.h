#pragma once

#include "ui/secondary_windows.h"

namespace pelmorand::testing {

// Counts the secondary windows the main window asked to show.
class RecordingWindows final : public SecondaryWindows {
public:
    void show_info_window() override { ++info_shown; }
    void show_help_window() override { ++help_shown; }
    int info_shown = 0;
    int help_shown = 0;
};

}  // namespace pelmorand::testing
