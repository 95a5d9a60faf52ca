#include "settings/settings_file.h"

#include "platform/data_folder.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace pelmorand {
namespace {

// A damaged file is copied whole into its backup up to this size; beyond it, its whole lines
// within it (no surf.ini the program wrote comes near it).
constexpr size_t kBackupReadLimit = 1024 * 1024;

// Keeps the file at `path` as `path`.bak. A file that is not there needs no copy, and an empty
// one holds nothing to keep.
bool keep_backup(const std::string& path, SettingsFileSave& result) {
    ReadProblem problem;
    const std::optional<std::string> old = read_file_start(path, kBackupReadLimit, &problem);
    if (!old) {
        if (!problem.exists) return true;
        result.error =
            "the damaged file there cannot be read to keep a copy (" + problem.reason + ")";
        return false;
    }
    if (old->empty()) {
        return true;
    }
    const std::string backup = path + kSettingsBackupSuffix;
    std::string why;
    if (!replace_file_atomically(backup, *old, &why, FileAccess::NewPrivate)) {
        result.error = "the damaged file there cannot be kept as " + backup + " (" + why + ")";
        return false;
    }
    result.backup_path = backup;
    return true;
}

}  // namespace

std::string settings_save_path(const std::string& program_folder, const std::string& file_name) {
    return join_path(writable_data_folder(program_folder), file_name);
}

std::vector<std::string> settings_read_paths(const std::string& program_folder,
                                             const std::string& file_name) {
    std::vector<std::string> paths;
    const std::string saved_to = settings_save_path(program_folder, file_name);
    if (!saved_to.empty()) {
        paths.push_back(saved_to);
    }
    const std::string in_program_folder = join_path(program_folder, file_name);
    if (saved_to != in_program_folder && program_folder_is_trusted(program_folder)) {
        paths.push_back(in_program_folder);
    }
    return paths;
}

SettingsFileRead read_settings_file(const std::string& program_folder,
                                    const SettingsFileKind& kind) {
    const std::vector<std::string> paths = settings_read_paths(program_folder, kind.name);
    for (const std::string& path : paths) {
        ReadProblem problem;
        if (std::optional<std::string> bytes =
                kind.whole_or_nothing ? read_whole_file_within(path, kind.read_limit, &problem)
                                      : read_file_start(path, kind.read_limit, &problem)) {
            return {std::move(bytes), path, {}};
        }
        if (problem.exists) {
            return {std::nullopt, path, problem.reason};
        }
    }
    return {std::nullopt, paths.empty() ? std::string() : paths.front(), {}};
}

SettingsFileSave save_settings_file(const std::string& program_folder, const std::string& bytes,
                                    const std::string& file_name) {
    SettingsFileSave result;
    const UserFilesFolder folder = user_files_folder(program_folder);
    if (!folder.problem.empty()) {
        result.path = folder.path.empty() ? file_name : join_path(folder.path, file_name);
        result.error = folder.problem;
        result.tell_user = true;
        return result;
    }
    result.path = join_path(folder.path, file_name);
    result.saved =
        replace_file_atomically(result.path, bytes, &result.error, FileAccess::NewPrivate);
    result.tell_user = !result.saved;
    return result;
}

SettingsFileRead SettingsFileKeeper::read(const std::string& program_folder) {
    SettingsFileRead file = read_settings_file(program_folder, kind_);
    read_path_ = file.bytes ? file.path : std::string();
    damaged_path_.clear();
    if (file.unreadable()) {
        if (file.path != unreadable_path_) told_unreadable_ = false;
        unreadable_path_ = file.path;
    } else {
        unreadable_path_.clear();
        told_unreadable_ = false;
    }
    return file;
}

void SettingsFileKeeper::last_read_was_damaged() {
    damaged_path_ = read_path_;
}

SettingsFileSave SettingsFileKeeper::save(const std::string& program_folder,
                                          const std::string& bytes) {
    const std::string path = settings_save_path(program_folder, kind_.name);
    if (!path.empty() && path == unreadable_path_) {
        SettingsFileSave refused;
        refused.path = path;
        refused.kept_unreadable_file = true;
        refused.tell_user = !told_unreadable_;
        told_unreadable_ = true;
        return refused;
    }
    if (!path.empty() && path == damaged_path_) {
        SettingsFileSave result;
        result.path = path;
        if (!keep_backup(path, result)) {
            result.tell_user = true;
            return result;
        }
        SettingsFileSave saved = save_settings_file(program_folder, bytes, kind_.name);
        saved.backup_path = result.backup_path;
        if (saved.saved) damaged_path_.clear();
        return saved;
    }
    return save_settings_file(program_folder, bytes, kind_.name);
}

}  // namespace pelmorand
