#pragma once

#include <optional>
#include <string>
#include <vector>


namespace pelmorand {

inline constexpr const char* kSettingsFileName = "surf.ini";

// Where surf.ini is saved: the program folder, or the user's configuration folder when the
// program folder cannot be written.
std::string settings_save_path(const std::string& program_folder);

// Where surf.ini is looked for, first choice first: the folder it is saved to, then, when that is
// the configuration folder, the program folder (a file shipped or saved there before).
std::vector<std::string> settings_read_paths(const std::string& program_folder);

struct SettingsFileRead {
    std::optional<std::string> bytes;  // nullopt when no candidate could be read
    std::string path;                  // the file read, or the first choice when none was
};

SettingsFileRead read_settings_file(const std::string& program_folder);

struct SettingsFileSave {
    bool saved = false;
    std::string path;   // the file written, or that could not be written
    std::string error;  // why not, when not saved
};

// Replaces surf.ini whole with `bytes` (see format_surf_ini) and atomically: after a failure, a
// crash or a full disk the file is the old one or the new one, never a part of either.
SettingsFileSave save_settings_file(const std::string& program_folder, const std::string& bytes);

}  // namespace pelmorand
