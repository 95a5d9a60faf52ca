// Writing the settings to surf.ini and restoring them from it.
#include "ui/main_window_model.h"

namespace pelmorand {

// Placeholders until the settings layer lands; each does nothing yet.
void MainWindowModel::save_all() {}
void MainWindowModel::load_all() {}
void MainWindowModel::load_options_click() { load_all(); }

}  // namespace pelmorand
