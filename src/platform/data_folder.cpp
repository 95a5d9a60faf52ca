#include "platform/data_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pelmorand {
namespace {

std::string user_config_folder() {
    namespace fs = std::filesystem;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (xdg != nullptr && xdg[0] == '/') {  // relative values are to be ignored
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr && home[0] != '\0' ? home : "/tmp") / ".config";
    }
    const fs::path folder = base / "pelmorand";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder.string();
}

}  // namespace

std::string writable_data_folder(const std::string& program_folder) {
    if (::access(program_folder.c_str(), W_OK | X_OK) == 0) {
        return program_folder;
    }
    return user_config_folder();
}

}  // namespace pelmorand
