#include "ui/main_window_model.h"

#include "ui/secondary_windows.h"

namespace pelmorand {

MainWindowModel::MainWindowModel(Desktop desktop, SecondaryWindows& windows)
    : desktop_(desktop), windows_(windows), run_(state_, controls_, desktop_, *this) {
    // The breaks start as the break boxes read, so a start without surf.ini has usable breaks.
    for (int i = 0; i < RunState::kBreaks; ++i) {
        set_break_text(i, controls_.break_texts.at(i));
    }
}

void MainWindowModel::start_up() {
    run_.start_up();
}

void MainWindowModel::unload() {
    controls_.idle_watch.enabled = false;
    controls_.run_ticker.enabled = false;
    controls_.capture_poll.enabled = false;
}

void MainWindowModel::show_help() { windows_.show_help_window(); }

}  // namespace pelmorand
