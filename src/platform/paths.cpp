#include "platform/paths.h"

#include <filesystem>

namespace pelmorand {

std::string join_path(const std::string& folder, const std::string& file_name) {
    if (folder.empty()) {
        return {};
    }
    return folder + static_cast<char>(std::filesystem::path::preferred_separator) + file_name;
}

}  // namespace pelmorand
