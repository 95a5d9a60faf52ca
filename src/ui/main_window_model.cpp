#include "ui/main_window_model.h"

#include "platform/desktop.h"
#include "ui/secondary_windows.h"

namespace pelmorand {

MainWindowModel::MainWindowModel(Desktop& desktop, SecondaryWindows& windows)
    : desktop_(desktop), windows_(windows), run_(state_, controls_, desktop_, *this) {
    // The breaks start as the break boxes read, so a start without surf.ini has usable breaks.
    for (int i = 0; i < RunState::kBreaks; ++i) {
        set_break_text(i, controls_.text4.at(i));
    }
}

void MainWindowModel::form_load() {
    run_.form_load();
}

void MainWindowModel::unload() {
    controls_.timer1.enabled = false;
    controls_.timer2.enabled = false;
    controls_.timer3.enabled = false;
}

void MainWindowModel::set_check(int which, int16_t value) {
    switch (which) {
        case 1: controls_.check1 = value; break;
        case 2: controls_.check2 = value; break;
        case 3: controls_.check3 = value; break;
        default: break;
    }
}

void MainWindowModel::help_ger_click() { windows_.show_help_window(); }

}  // namespace pelmorand
