#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pelmorand {

inline constexpr const char* kSettingsFileName = "surf.ini";
// Where a damaged surf.ini is kept before the first save replaces it.
inline constexpr const char* kSettingsBackupSuffix = ".bak";

// A file of the user's settings (surf.ini, and pelmorand.ini beside it) and how it is read.
struct SettingsFileKind {
    const char* name;
    size_t read_limit;  // no file of the program's comes near it; a huge file is not read whole
    // A file over read_limit cannot be read at all, like one without read permission: a save
    // would keep its lines only from the part read. Otherwise its whole lines within the limit
    // are read (surf.ini's 33 lines are its first ones; what lies beyond is no part of it).
    bool whole_or_nothing;
};
inline constexpr SettingsFileKind kSurfIniFile{kSettingsFileName, 64 * 1024, false};

// Where the file named `file_name` is saved: the folder user_files_folder gives (the program
// folder, or the user's configuration folder); "" when the user has no folder of their own to
// write in.
std::string settings_save_path(const std::string& program_folder,
                               const std::string& file_name = kSettingsFileName);

// Where the file named `file_name` is looked for, first choice first: the folder it is saved to,
// then, when that is the configuration folder, the program folder (a file shipped or saved there
// before) when no other user can write there.
std::vector<std::string> settings_read_paths(const std::string& program_folder,
                                             const std::string& file_name = kSettingsFileName);

struct SettingsFileRead {
    std::optional<std::string> bytes;  // nullopt when no candidate could be read
    // The file read; else the first one that stands there but cannot be read; else the first
    // choice ("" when there is none).
    std::string path;
    // Why `path` cannot be read, when a file stands there (no read permission, another user's
    // file, a link to nothing, a pipe or a folder by that name): "" when it was read or is missing.
    std::string problem;

    // A file is there that may hold the user's settings, but they cannot be read.
    bool unreadable() const { return !bytes && !problem.empty(); }
};

// The first candidate that stands there decides: its bytes, or why it cannot be read. A file
// that cannot be read is not passed over for an older copy elsewhere.
SettingsFileRead read_settings_file(const std::string& program_folder,
                                    const SettingsFileKind& kind = kSurfIniFile);

struct SettingsFileSave {
    bool saved = false;
    std::string path;   // the file written, or that could not be written
    std::string error;  // why not, when not saved
    // Not saved because the file there could not be read: it is never written over.
    bool kept_unreadable_file = false;
    // Whether the user is to hear of this failure: a kept file is reported on its first save only.
    bool tell_user = false;
    std::string backup_path;  // where the damaged file was kept first, when it was
};

// Replaces surf.ini (or the file named `file_name` beside it) whole with `bytes` (see
// format_surf_ini) and atomically: after a failure, a crash or a full disk the file is the old
// one or the new one, never a part of either. A new file is readable by the user alone; an
// existing one keeps its mode, and a link keeps leading to it.
SettingsFileSave save_settings_file(const std::string& program_folder, const std::string& bytes,
                                    const std::string& file_name = kSettingsFileName);

// Reads and saves surf.ini (or another file of `kind`) so that no save loses the user's
// settings: what the last read found is remembered for the saves after it.
// - A file that stands there but cannot be read (or not whole, for a file read whole or not at
//   all) is never written over: each save is refused, and only the first refusal is to be told.
// - A damaged file (one whose values could not all be read) is kept as surf.ini.bak before the
//   first save replaces it.
class SettingsFileKeeper {
public:
    explicit SettingsFileKeeper(const SettingsFileKind& kind = kSurfIniFile) : kind_(kind) {}

    SettingsFileRead read(const std::string& program_folder);
    // The bytes of the last read held values that could not be read as the program writes them.
    void last_read_was_damaged();
    SettingsFileSave save(const std::string& program_folder, const std::string& bytes);

private:
    SettingsFileKind kind_;
    std::string unreadable_path_;  // the file that could not be read, "" when none
    bool told_unreadable_ = false;
    std::string read_path_;     // the file the last read took its bytes from
    std::string damaged_path_;  // a damaged file not yet kept as a backup, "" when none
};

}  // namespace pelmorand
