#pragma once

#include <span>
#include <string>
#include <string_view>

#include "settings/surf_ini.h"

namespace pelmorand {

class MainWindowModel;

// One line of surf.ini: how it is read and written, and where its value lives in the main
// window. Saving reads every line's value from the window; restoring applies them in file order,
// each the way the user's own change would, so the handlers they trigger run nested as they do
// for the user.
struct SettingRow {
    FieldFormat field;
    int index = -1;  // the click position or break box it belongs to, -1 for a single value
    FieldValue (*read)(const MainWindowModel& window, int index);
    void (*apply)(MainWindowModel& window, int index, const FieldValue& value);
};

// surf.ini's lines in file order; adding a setting is adding a row.
std::span<const SettingRow> settings_table();
// The same lines as the settings layer reads and writes them.
std::span<const FieldFormat> settings_fields();
// The row of the line with that name (and index); throws std::out_of_range for none.
size_t setting_row(std::string_view name, int index = -1);

// Every value of the window, in file order.
FieldValues settings_of(const MainWindowModel& window);
// Puts values into the window in file order, as the user's own changes would.
void apply_settings(MainWindowModel& window, const FieldValues& values);

// The bytes of a surf.ini that holds every default.
std::string default_surf_ini();

}  // namespace pelmorand
