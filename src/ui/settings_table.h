#pragma once

#include <span>
#include <string>
#include <string_view>

#include "settings/surf_ini.h"

namespace pelmorand {

class MainWindowModel;

// surf.ini's lines are the main window's binding rows that keep a value (main_window_bindings.h):
// saving reads every line's value from the window; restoring applies them in file order, each
// the way the user's own change would, so the handlers they trigger run nested as they do for
// the user.

// surf.ini's lines in file order, as the settings layer reads and writes them.
std::span<const FieldFormat> settings_fields();
// The place in file order of the line with that name (and index); throws std::out_of_range for
// none.
size_t setting_row(std::string_view name, int index = -1);

// Every value of the window, in file order.
FieldValues settings_of(const MainWindowModel& window);
// Puts values into the window in file order, as the user's own changes would.
void apply_settings(MainWindowModel& window, const FieldValues& values);

// The bytes of a surf.ini that holds every default.
std::string default_surf_ini();

}  // namespace pelmorand
