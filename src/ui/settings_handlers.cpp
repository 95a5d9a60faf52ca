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
        settings_file_.save(desktop_.program_files.program_folder(), bytes);
    if (!result.tell_user) {
        return;
    }
    if (result.kept_unreadable_file) {
        desktop_.dialogs.message_box(
            "The settings cannot be saved to\n" + result.path +
                "\nThat file could not be read when it was last restored, so saving would "
                "replace the settings it holds. It is left as it is, and the settings are not "
                "saved until it can be read: make it readable, then choose Restore options.",
            kMessageTitle);
        return;
    }
    desktop_.dialogs.message_box("The settings could not be saved to\n" + result.path + "\n(" +
                                     result.error +
                                     ").\nA file saved there earlier is left as it was.",
                                 kMessageTitle);
}

// Reads surf.ini for a restore; nullopt when it holds nothing to apply. The keeper learns
// whether the bytes were damaged, so that the next save keeps a copy first.
std::optional<FieldValues> MainWindowModel::read_settings(SettingsFileRead& file) {
    file = settings_file_.read(desktop_.program_files.program_folder());
    if (!file.bytes) {
        return std::nullopt;
    }
    bool all_as_written = false;
    FieldValues values = parse_surf_ini(settings_fields(), *file.bytes, &all_as_written);
    if (!all_as_written) {
        settings_file_.last_read_was_damaged();
    }
    return values;
}

void MainWindowModel::restore_settings() {
    // A missing file restores the defaults: a fresh installation has none yet. One that stands
    // there but cannot be read gives the defaults too, and the user hears why before anything
    // could replace it.
    SettingsFileRead file;
    const std::optional<FieldValues> values = read_settings(file);
    if (file.unreadable()) {
        desktop_.dialogs.message_box(
            "The settings file\n" + file.path + "\nexists but cannot be read (" + file.problem +
                ").\nPelmorand starts with the default settings and does not save over that "
                "file.",
            kMessageTitle);
    }
    apply_settings(*this, values ? *values : default_values(settings_fields()));
}

void MainWindowModel::restore_options() {
    // "Restore options" with nothing to restore from says so and changes nothing: resetting to
    // the defaults would throw away positions captured since the last save.
    SettingsFileRead file;
    const std::optional<FieldValues> values = read_settings(file);
    if (!values) {
        const std::string why = file.problem.empty() ? std::string() : " (" + file.problem + ")";
        desktop_.dialogs.message_box(
            "There are no saved options to restore:\n" + file.path + "\ncannot be read" + why + ".",
            kMessageTitle);
        return;
    }
    // The restored list is loaded once, after every value is in place, so that the table and the
    // count match the restored path and source even when the option was selected already, and a
    // list that cannot be read is reported once, not in the middle of the restore.
    const bool was_ready = state_.window_ready;
    state_.window_ready = false;
    apply_settings(*this, *values);
    state_.window_ready = was_ready;
    if (was_ready && controls_.list_source != ListSource::Disabled) {
        load_links();
        set_links_caption();
    }
}

}  // namespace pelmorand
