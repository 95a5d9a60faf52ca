#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace pelmorand {
namespace {
namespace fs = std::filesystem;

bool is_full_path(const char* value) {
    return value != nullptr && value[0] == '/';
}

// A folder named by an XDG variable when it holds a full path (relative values are to be
// ignored), else `beside_home` in the home folder.
std::optional<std::string> xdg_folder(const char* variable, const char* beside_home,
                                      std::string& problem) {
    const char* value = std::getenv(variable);
    if (is_full_path(value)) {
        return std::string(value);
    }
    const std::optional<std::string> home = home_folder();
    if (!home) {
        problem = std::string("neither ") + variable +
                  " nor HOME is set, and the user has no home folder in the password database";
        return std::nullopt;
    }
    return (fs::path(*home) / beside_home).string();
}

// Makes `folder` and whichever of its parents are missing, each 0700, as the XDG rules ask.
bool make_folders(const fs::path& folder, std::string& problem) {
    std::vector<fs::path> missing;
    for (fs::path at = folder; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) == 0) break;
        missing.push_back(at);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            problem = "cannot create " + it->string() + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> home_folder() {
    const char* home = std::getenv("HOME");
    if (is_full_path(home)) {
        return std::string(home);
    }
    // Without HOME (a service, a cron job, `env -i`) the home is the password database's.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || !is_full_path(found->pw_dir)) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

bool is_users_own_folder(const std::string& folder, FolderPrivacy privacy, std::string& problem) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        problem = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        problem = folder + " is not a folder";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        problem = folder + " belongs to another user";
        return false;
    }
    const mode_t closed = privacy == FolderPrivacy::NoAccessByOthers ? 077 : 022;
    if ((info.st_mode & closed) != 0) {
        problem = folder + (privacy == FolderPrivacy::NoAccessByOthers
                                ? " is open to other users"
                                : " can be written by other users");
        return false;
    }
    return true;
}

std::optional<std::string> users_own_folder(const std::string& folder, FolderPrivacy privacy,
                                            std::string& problem) {
    if (!make_folders(folder, problem) || !is_users_own_folder(folder, privacy, problem)) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> config_folder_name(std::string& problem) {
    const std::optional<std::string> base = xdg_folder("XDG_CONFIG_HOME", ".config", problem);
    return base ? std::optional((fs::path(*base) / "pelmorand").string()) : std::nullopt;
}

std::optional<std::string> config_home_name(std::string& problem) {
    return xdg_folder("XDG_CONFIG_HOME", ".config", problem);
}

std::optional<std::string> cache_folder_name(std::string& problem) {
    const std::optional<std::string> base = xdg_folder("XDG_CACHE_HOME", ".cache", problem);
    return base ? std::optional((fs::path(*base) / "pelmorand").string()) : std::nullopt;
}

}  // namespace pelmorand
