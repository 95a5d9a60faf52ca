#include "ui/main_window_model.h"

#include "ui/secondary_windows.h"
#include "ui/settings_table.h"

namespace pelmorand {

MainWindowModel::MainWindowModel(Desktop desktop, SecondaryWindows& windows)
    : desktop_(desktop), windows_(windows), run_(state_, controls_, desktop_, *this) {
    // A freshly opened window shows the settings' defaults, and the breaks follow their boxes,
    // so a start without surf.ini has usable values.
    apply_settings(*this, default_values(settings_fields()));
}

void MainWindowModel::start_up() {
    load_preferences();
    run_.start_up();
}

void MainWindowModel::unload() {
    run_.let_go_of_desktop();
    controls_.idle_watch.enabled = false;
    controls_.run_ticker.enabled = false;
    controls_.capture_poll.enabled = false;
    list_load_.reset();  // a list still being read is not needed any more
    controls_.list_load_poll.enabled = false;
}

void MainWindowModel::show_help() { windows_.show_help_window(); }

void MainWindowModel::tell_user(const std::string& text) {
    desktop_.dialogs.message_box(text, "Pelmorand");
}

}  // namespace pelmorand
