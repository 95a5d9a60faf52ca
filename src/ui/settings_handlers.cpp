// Writing the settings to surf.ini and restoring them from it.
#include <string>

#include "platform/desktop.h"
#include "settings/settings_file.h"
#include "settings/surf_ini.h"
#include "ui/main_window_model.h"
#include "ui/settings_table.h"

namespace pelmorand {
namespace {
constexpr const char* kMessageTitle = "Pelmorand";
}  // namespace

void MainWindowModel::save_settings() {
    const std::string bytes = format_surf_ini(settings_fields(), settings_of(*this));
    const SettingsFileSave result =
        save_settings_file(desktop_.program_files.program_folder(), bytes);
    if (!result.saved) {
        desktop_.dialogs.message_box("The settings could not be saved to\n" + result.path + "\n(" +
                                 result.error + ").\nA file saved there earlier is left as it was.",
                             kMessageTitle);
    }
}

void MainWindowModel::restore_settings() {
    // A missing or unreadable file restores the defaults: a fresh installation has none yet.
    const SettingsFileRead file = read_settings_file(desktop_.program_files.program_folder());
    apply_settings(*this, parse_surf_ini(settings_fields(), file.bytes.value_or(std::string())));
}

void MainWindowModel::restore_options() {
    // "Restore options" with nothing to restore from says so and changes nothing: resetting to
    // the defaults would throw away positions captured since the last save.
    const SettingsFileRead file = read_settings_file(desktop_.program_files.program_folder());
    if (!file.bytes) {
        desktop_.dialogs.message_box(
            "There are no saved options to restore:\n" + file.path + "\ncannot be read.",
            kMessageTitle);
        return;
    }
    // The restored list is loaded once, after every value is in place, so that the table and the
    // count match the restored path and source even when the option was selected already, and a
    // list that cannot be read is reported once, not in the middle of the restore.
    const bool was_ready = state_.window_ready;
    state_.window_ready = false;
    apply_settings(*this, parse_surf_ini(settings_fields(), *file.bytes));
    state_.window_ready = was_ready;
    if (was_ready && controls_.list_source != ListSource::Disabled) {
        load_links();
        set_links_caption();
    }
}

}  // namespace pelmorand
