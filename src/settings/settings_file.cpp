#include "settings/settings_file.h"

#include "platform/data_folder.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace pelmorand {
namespace {

// surf.ini holds 33 short lines; what lies beyond this much is no part of it, and a huge file
// chosen by mistake is not read whole.
constexpr size_t kSettingsReadLimit = 64 * 1024;

}  // namespace

std::string settings_save_path(const std::string& program_folder) {
    return join_path(writable_data_folder(program_folder), kSettingsFileName);
}

std::vector<std::string> settings_read_paths(const std::string& program_folder) {
    const std::string in_program_folder = join_path(program_folder, kSettingsFileName);
    const std::string saved_to = settings_save_path(program_folder);
    if (saved_to == in_program_folder) {
        return {in_program_folder};
    }
    return {saved_to, in_program_folder};
}

SettingsFileRead read_settings_file(const std::string& program_folder) {
    const std::vector<std::string> paths = settings_read_paths(program_folder);
    for (const std::string& path : paths) {
        if (std::optional<std::string> bytes = read_file_start(path, kSettingsReadLimit)) {
            return {std::move(bytes), path};
        }
    }
    return {std::nullopt, paths.front()};
}

SettingsFileSave save_settings_file(const std::string& program_folder, const std::string& bytes) {
    SettingsFileSave result;
    result.path = settings_save_path(program_folder);
    result.saved = replace_file_atomically(result.path, bytes, &result.error);
    return result;
}

}  // namespace pelmorand
