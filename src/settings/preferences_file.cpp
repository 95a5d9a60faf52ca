#include "settings/preferences_file.h"

#include <array>
#include <cstdio>
#include <optional>

namespace pelmorand {
namespace {

enum Key {
    KeepAwake,
    StopOnLock,
    WorkingHoursOn,
    WorkingDays,
    WorkingFrom,
    WorkingTo,
    TrayIcon,
    kKeyCount
};
constexpr std::array<const char*, kKeyCount> kKeyNames{
    "keep_awake",   "stop_on_lock", "working_hours", "working_days",
    "working_from", "working_to",   "tray_icon"};
constexpr std::array<const char*, 7> kDayNames{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<const char*, 7> kFullDayNames{"monday", "tuesday",  "wednesday", "thursday",
                                                   "friday", "saturday", "sunday"};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<bool> read_flag(std::string_view value) {
    const std::string v = lower(value);
    if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    return std::nullopt;
}

std::optional<std::array<bool, 7>> read_days(std::string_view value) {
    std::array<bool, 7> days{};
    while (!value.empty()) {
        const size_t comma = value.find(',');
        const std::string name = lower(trimmed(value.substr(0, comma)));
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        if (name.empty()) {
            if (comma == std::string_view::npos) break;  // "mon," ends in an empty item
            continue;
        }
        bool known = false;
        for (size_t d = 0; d < 7; ++d) {
            if (name == kDayNames[d] || name == kFullDayNames[d]) {
                days[d] = known = true;
            }
        }
        if (!known) return std::nullopt;
    }
    return days;
}

// Minutes after midnight from "H:MM" or "HH:MM", 00:00 … 23:59.
std::optional<int> read_time(std::string_view value) {
    const size_t colon = value.find(':');
    if (colon == std::string_view::npos || colon < 1 || colon > 2 || value.size() != colon + 3) {
        return std::nullopt;
    }
    int hours = 0, minutes = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (i == colon) continue;
        if (value[i] < '0' || value[i] > '9') return std::nullopt;
        int& part = i < colon ? hours : minutes;
        part = part * 10 + (value[i] - '0');
    }
    if (hours > 23 || minutes > 59) return std::nullopt;
    return hours * 60 + minutes;
}

std::string flag_text(bool on) {
    return on ? "1" : "0";
}

std::string days_text(const std::array<bool, 7>& days) {
    std::string out;
    for (size_t d = 0; d < 7; ++d) {
        if (!days[d]) continue;
        if (!out.empty()) out += ',';
        out += kDayNames[d];
    }
    return out;
}

std::string time_text(int minute) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 24, minute % 60);
    return text;
}

std::string value_text(const Preferences& p, int key) {
    switch (key) {
        case KeepAwake: return flag_text(p.keep_awake);
        case StopOnLock: return flag_text(p.stop_on_lock);
        case WorkingHoursOn: return flag_text(p.working_hours.enabled);
        case WorkingDays: return days_text(p.working_hours.days);
        case WorkingFrom: return time_text(p.working_hours.from_minute);
        case WorkingTo: return time_text(p.working_hours.to_minute);
        case TrayIcon: return flag_text(p.tray_icon);
    }
    return {};
}

// Reads `value` into the key's field of `p`; false when it cannot be read (`p` unchanged).
bool take_value(Preferences& p, int key, std::string_view value, std::string& why) {
    switch (key) {
        case KeepAwake:
        case StopOnLock:
        case WorkingHoursOn:
        case TrayIcon: {
            const std::optional<bool> flag = read_flag(value);
            if (!flag) {
                why = "is not 1 or 0";
                return false;
            }
            (key == KeepAwake    ? p.keep_awake
             : key == StopOnLock ? p.stop_on_lock
             : key == TrayIcon   ? p.tray_icon
                                 : p.working_hours.enabled) = *flag;
            return true;
        }
        case WorkingDays: {
            const auto days = read_days(value);
            if (!days) {
                why = "is not a list of days (mon,tue,wed,thu,fri,sat,sun)";
                return false;
            }
            p.working_hours.days = *days;
            return true;
        }
        case WorkingFrom:
        case WorkingTo: {
            const std::optional<int> minute = read_time(value);
            if (!minute) {
                why = "is not a time of day (HH:MM, 00:00 to 23:59)";
                return false;
            }
            (key == WorkingFrom ? p.working_hours.from_minute : p.working_hours.to_minute) =
                *minute;
            return true;
        }
    }
    return false;
}

// Where a comment after a value starts (the blanks before its `#`), or npos.
size_t comment_start(std::string_view value) {
    for (size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '#' && is_blank(value[i - 1])) {
            size_t start = i;
            while (start > 0 && is_blank(value[start - 1])) --start;
            return start;
        }
    }
    return std::string_view::npos;
}

// Where the line starting at `start` ends (its line end not included): at a LF, a CR LF or a CR
// alone.
size_t line_end_at(std::string_view bytes, size_t start) {
    const size_t end = bytes.find_first_of("\r\n", start);
    return end == std::string_view::npos ? bytes.size() : end;
}

// How long the line end at `end` is: 2 for CR LF, 1 for CR or LF alone, 0 at the end of the bytes.
size_t line_end_length(std::string_view bytes, size_t end) {
    if (end >= bytes.size()) return 0;
    return bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1;
}

}  // namespace

PreferencesDocument PreferencesDocument::parse(std::string_view bytes) {
    PreferencesDocument doc;
    if (bytes.empty()) return doc;
    doc.ends_with_line_end_ = bytes.back() == '\n' || bytes.back() == '\r';
    const size_t first_end = line_end_at(bytes, 0);
    if (const size_t length = line_end_length(bytes, first_end); length > 0) {
        doc.line_end_ = std::string(bytes.substr(first_end, length));
    }
    size_t start = 0;
    int number = 0;
    while (start < bytes.size()) {
        const size_t end = line_end_at(bytes, start);
        const std::string_view text = bytes.substr(start, end - start);
        start = end + line_end_length(bytes, end);
        ++number;
        Line line{std::string(text), -1, false, {}};
        std::string_view content = text;
        if (number == 1 && content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
        const size_t equals = content.find('=');
        const std::string_view trimmed_line = trimmed(content);
        if (trimmed_line.empty() || trimmed_line.front() == '#' || trimmed_line.front() == ';' ||
            trimmed_line.front() == '[') {
            doc.lines_.push_back(std::move(line));
            continue;
        }
        if (equals == std::string_view::npos) {
            doc.problems_.push_back("line " + std::to_string(number) +
                                    " is not a key=value line; it is left as it is");
            doc.lines_.push_back(std::move(line));
            continue;
        }
        const std::string key = lower(trimmed(content.substr(0, equals)));
        std::string_view value = content.substr(equals + 1);
        for (int k = 0; k < kKeyCount; ++k) {
            if (key == kKeyNames[k]) line.key = k;
        }
        if (line.key >= 0) {
            const size_t comment = comment_start(value);
            if (comment != std::string_view::npos) {
                line.comment = std::string(value.substr(comment));
                value = value.substr(0, comment);
            }
            std::string why;
            line.readable = take_value(doc.values_, line.key, trimmed(value), why);
            if (!line.readable) {
                doc.problems_.push_back("line " + std::to_string(number) + ": " +
                                        kKeyNames[line.key] + "=" + std::string(trimmed(value)) +
                                        " " + why + "; " + value_text(doc.values_, line.key) +
                                        " is used");
            }
        }
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

std::string PreferencesDocument::serialize(const Preferences& values) const {
    std::string out;
    std::array<bool, kKeyCount> written{};
    const size_t count = lines_.size();
    for (size_t i = 0; i < count; ++i) {
        const Line& line = lines_[i];
        const bool last = i + 1 == count;
        std::string text = line.text;
        if (line.key >= 0) {
            if (written[line.key]) continue;  // a later line would only repeat or contradict it
            written[line.key] = true;
            const bool says_it =
                line.readable && value_text(values_, line.key) == value_text(values, line.key);
            // The file's own line stays when it already says the value and no later line of the
            // same key said something else.
            bool repeated = false;
            for (size_t j = i + 1; j < count; ++j) repeated |= lines_[j].key == line.key;
            if (!says_it || repeated) {
                const std::string bom = i == 0 && text.substr(0, 3) == "\xEF\xBB\xBF"
                                            ? std::string("\xEF\xBB\xBF")
                                            : "";
                text =
                    bom + kKeyNames[line.key] + "=" + value_text(values, line.key) + line.comment;
            }
        }
        out += text;
        if (!last || ends_with_line_end_) out += line_end_;
    }
    for (int k = 0; k < kKeyCount; ++k) {
        if (written[k]) continue;
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += line_end_;
        out += std::string(kKeyNames[k]) + "=" + value_text(values, k) + line_end_;
    }
    return out;
}

std::string preferences_save_path(const std::string& program_folder) {
    return settings_save_path(program_folder, kPreferencesFileName);
}

PreferencesLoad load_preferences_file(const std::string& program_folder,
                                      SettingsFileKeeper& keeper) {
    const SettingsFileRead file = keeper.read(program_folder);
    PreferencesLoad load;
    load.path = file.path;
    load.problem = file.problem;
    if (file.bytes) load.document = PreferencesDocument::parse(*file.bytes);
    return load;
}

bool save_preferences_file(const std::string& program_folder, SettingsFileKeeper& keeper,
                           const PreferencesDocument& read_before, const Preferences& values,
                           std::string* error) {
    const SettingsFileSave saved = keeper.save(program_folder, read_before.serialize(values));
    if (saved.saved) return true;
    if (error == nullptr) return false;
    if (saved.kept_unreadable_file) {
        *error = saved.path +
                 " could not be read whole when Pelmorand started, and saving would replace "
                 "what it holds; it is left as it is";
    } else {
        *error = saved.path.empty() ? saved.error : saved.path + ": " + saved.error;
    }
    return false;
}

}  // namespace pelmorand
