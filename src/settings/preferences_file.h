#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/preferences.h"
#include "settings/settings_file.h"

namespace pelmorand {

inline constexpr const char* kPreferencesFileName = "pelmorand.ini";
// pelmorand.ini keeps the lines it does not know through a save, so it is read whole or not at
// all: a save from a part of it would lose the rest.
inline constexpr SettingsFileKind kPreferencesFile{kPreferencesFileName, 64 * 1024, true};

// pelmorand.ini as read: plain `key=value` lines, every key optional. The values it holds, what
// could not be taken from it, and its lines, so that a save keeps what the program does not know
// (other keys, comments, blank lines) where it stood.
//
// Keys: keep_awake, stop_on_lock, working_hours, tray_icon (1/0; also true/false, yes/no,
// on/off), working_days (a comma list of mon … sun, possibly empty), working_from and
// working_to (HH:MM, 00:00 … 23:59). Blanks around keys and values, a UTF-8 byte-order mark, a
// comment after the value (blanks, then `#`) and any line ends (LF, CR LF, or CR alone, as old
// Mac editors write) are allowed; a save writes the line end the file's first line has. A known key
// whose value cannot be read keeps its default; a key given twice takes its last readable value.
class PreferencesDocument {
public:
    PreferencesDocument() = default;
    static PreferencesDocument parse(std::string_view bytes);

    const Preferences& values() const { return values_; }
    // One line of text per line that was not taken ("line 3: working_from=25:00 is not a time
    // of day (HH:MM); 08:00 is used"), for the log.
    const std::vector<std::string>& problems() const { return problems_; }

    // The file with `values`: each known key's first line carries its value (a line that already
    // says it stays byte for byte; a comment after the value stays), its later lines are dropped,
    // every other line stays as it was, and the keys the file lacks are added at its end.
    std::string serialize(const Preferences& values) const;

private:
    struct Line {
        std::string text;       // without its line end
        int key = -1;           // the known key it sets, -1 for any other line
        bool readable = false;  // a known key's value could be read
        std::string comment;    // a known key's trailing comment with the blanks before it
    };
    std::vector<Line> lines_;
    std::string line_end_ = "\n";  // the file's own: the one its first line ends with
    bool ends_with_line_end_ = true;
    Preferences values_;
    std::vector<std::string> problems_;
};

// Where pelmorand.ini is saved: beside surf.ini (see settings_save_path); "" when the user has no
// folder to write in.
std::string preferences_save_path(const std::string& program_folder);

struct PreferencesLoad {
    PreferencesDocument document;  // the defaults when no file could be read
    std::string path;              // the file read, or the one looked for first
    // Why a file standing there could not be read (also: it is larger than the read limit); ""
    // when read or missing.
    std::string problem;
};

// Reads pelmorand.ini from where surf.ini is read (the same folders, first choice first), and
// tells `keeper` (made for kPreferencesFile) what it found. A missing, unreadable or damaged file
// gives the defaults for what it does not say; nothing fails.
PreferencesLoad load_preferences_file(const std::string& program_folder,
                                      SettingsFileKeeper& keeper);

// Saves `values` through the atomic writer, keeping the lines of `read_before` that the program
// does not know. False with `error` set when the file could not be written, or when the file
// there could not be read whole by the last load through `keeper`: a save would replace what it
// holds with the little the program knows, so it is left as it is. The old file stays.
bool save_preferences_file(const std::string& program_folder, SettingsFileKeeper& keeper,
                           const PreferencesDocument& read_before, const Preferences& values,
                           std::string* error = nullptr);

}  // namespace pelmorand
