// Writing the settings to surf.ini and restoring them from it.
#include <string>

#include "platform/desktop.h"
#include "settings/settings_file.h"
#include "settings/surf_ini.h"
#include "ui/main_window_model.h"

namespace pelmorand {
namespace {

constexpr const char* kMessageTitle = "Pelmorand";

// Puts restored values into the controls and the run state in file order, each the way the
// user's own change would, so that the handlers they trigger run nested as they do for the user.
void apply_settings(MainWindowModel& window, const SurfIni& ini) {
    RunState& state = window.state();
    window.set_list_path(ini.list_path);
    window.set_link_interval(ini.link_interval);
    // Selecting an option that was not selected runs its Click at once; while the window is not
    // ready that loads no list, and the default list's option puts its path into Text1.
    if (ini.list_source >= static_cast<int16_t>(ListSource::HtmlList) &&
        ini.list_source <= static_cast<int16_t>(ListSource::Disabled)) {
        window.select_list_source(static_cast<ListSource>(ini.list_source));
    }
    state.click_x = ini.click_x;
    state.click_y = ini.click_y;
    state.click_active = ini.click_active;
    for (int i = 0; i < RunState::kBreaks; ++i) {
        state.breaks[i] = ini.breaks[i];
        // The box shows the break as the user would type it; its Change derives the same value.
        window.set_break_text(i, std::to_string(ini.breaks[i]));
    }
    window.set_mover_enabled(ini.mover_enabled);
    window.set_clicks_enabled(ini.clicks_enabled);
    window.set_autorun_disabled(ini.autorun_disabled);
    window.set_autorun_seconds(ini.autorun_seconds);
    state.info_window_hidden = ini.info_window_hidden;
    window.show_positions();
}

}  // namespace

void MainWindowModel::save_settings() {
    SurfIni ini;
    ini.list_path = controls_.list_path;
    ini.link_interval = controls_.link_interval;
    // The options form one group, so the selected one is the last test that holds.
    ini.list_source = static_cast<int16_t>(controls_.list_source);
    ini.click_x = state_.click_x;
    ini.click_y = state_.click_y;
    ini.click_active = state_.click_active;
    // The breaks come from the run state; each box's Change keeps them in step with the boxes.
    ini.breaks = state_.breaks;
    ini.mover_enabled = controls_.mover_enabled;
    ini.clicks_enabled = controls_.clicks_enabled;
    ini.autorun_disabled = controls_.autorun_disabled;
    ini.autorun_seconds = controls_.autorun_seconds;
    ini.info_window_hidden = state_.info_window_hidden;

    const SettingsFileSave result = save_settings_file(desktop_.program_files.program_folder(), ini);
    if (!result.saved) {
        desktop_.dialogs.message_box("The settings could not be saved to\n" + result.path + "\n(" +
                                 result.error + ").\nA file saved there earlier is left as it was.",
                             kMessageTitle);
    }
}

void MainWindowModel::restore_settings() {
    // A missing or unreadable file restores the defaults: a fresh installation has none yet.
    const SettingsFileRead file = read_settings_file(desktop_.program_files.program_folder());
    apply_settings(*this, parse_surf_ini(file.bytes.value_or(std::string())));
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
    apply_settings(*this, parse_surf_ini(*file.bytes));
    state_.window_ready = was_ready;
    if (was_ready && controls_.list_source != ListSource::Disabled) {
        load_links();
        set_links_caption();
    }
}

}  // namespace pelmorand
