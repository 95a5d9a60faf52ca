#include "ui/preferences_window_model.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "settings/preferences_file.h"

namespace pelmorand {
namespace {

// Minutes after midnight from a time as the user typed it, read by the same rule as the file's
// line for `key`; nullopt when the rule does not take it. A line break or a '#' would let the text
// say more than one value, so such a text is no time.
std::optional<int> read_time(const char* key, const std::string& typed) {
    if (typed.find_first_of("\r\n#") != std::string::npos) {
        return std::nullopt;
    }
    const PreferencesDocument line =
        PreferencesDocument::parse(std::string(key) + "=" + typed + "\n");
    if (!line.problems().empty() || typed.find_first_not_of(" \t") == std::string::npos) {
        return std::nullopt;
    }
    const WorkingHours& hours = line.values().working_hours;
    return std::string_view(key) == "working_from" ? hours.from_minute : hours.to_minute;
}

}  // namespace

PreferencesWindowModel::PreferencesWindowModel(const Preferences& current, LoginStart& login_start,
                                               Save save)
    : started_from_(current), login_start_(login_start), save_(std::move(save)) {
    fields_.keep_awake = current.keep_awake;
    fields_.stop_on_lock = current.stop_on_lock;
    fields_.working_hours = current.working_hours.enabled;
    for (size_t day = 0; day < fields_.working_days.size(); ++day) {
        fields_.working_days[day] = current.working_hours.days[day];
    }
    fields_.working_from = time_text(current.working_hours.from_minute);
    fields_.working_to = time_text(current.working_hours.to_minute);
    fields_.tray_icon = current.tray_icon;
    login_start_was_ = login_start_.enabled();
    fields_.start_at_login = login_start_was_;
    // Said at once: a box the desktop cannot act on is never shown ticked.
    if (const std::string why = login_start_.problem(); !why.empty()) {
        fields_.problem = "The start at login cannot be set up: " + why;
    }
}

std::string PreferencesWindowModel::time_text(int minute_of_day) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minute_of_day / 60 % 24, minute_of_day % 60);
    return text;
}

bool PreferencesWindowModel::read_preferences(Preferences& out, std::string& problem) const {
    // The preferences this window does not show stay as they were.
    Preferences read = started_from_;
    read.keep_awake = fields_.keep_awake == 1;
    read.stop_on_lock = fields_.stop_on_lock == 1;
    read.tray_icon = fields_.tray_icon == 1;
    WorkingHours& hours = read.working_hours;
    hours.enabled = fields_.working_hours == 1;
    for (size_t day = 0; day < hours.days.size(); ++day) {
        hours.days[day] = fields_.working_days[day] == 1;
    }
    const std::optional<int> from = read_time("working_from", fields_.working_from);
    const std::optional<int> to = read_time("working_to", fields_.working_to);
    if (!from || !to) {
        const std::string& typed = !from ? fields_.working_from : fields_.working_to;
        problem = std::string(!from ? "The start" : "The end") + " of the working hours, \"" +
                  typed +
                  "\", is not a time of day. Please write it as HH:MM, from 00:00 to "
                  "23:59.";
        return false;
    }
    hours.from_minute = *from;
    hours.to_minute = *to;
    out = read;
    return true;
}

bool PreferencesWindowModel::accept() {
    Preferences chosen;
    if (!read_preferences(chosen, fields_.problem)) {
        return false;
    }
    fields_.problem.clear();
    const bool login_start = fields_.start_at_login == 1;
    if (login_start != login_start_was_) {
        std::string error;
        if (!login_start_.set_enabled(login_start, error)) {
            fields_.problem = std::string("The start at login could not be ") +
                              (login_start ? "set up" : "removed") + ": " + error;
            return false;
        }
        login_start_was_ = login_start;
    }
    std::string error;
    if (!save_(chosen, error)) {
        fields_.problem = "The preferences could not be saved: " + error;
        return false;
    }
    started_from_ = chosen;
    return true;
}

}  // namespace pelmorand
