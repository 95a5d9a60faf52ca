#pragma once

#include <span>

#include "ui/control_binding.h"

namespace pelmorand {

class MainWindowModel;

using MainWindowBinding = ControlBinding<MainWindowModel>;

// Every control of the main window and every line of surf.ini, one row each. The rows with a
// stored line stand in surf.ini's order; a setting shown by a control is one row.
std::span<const MainWindowBinding> main_window_bindings();

}  // namespace pelmorand
