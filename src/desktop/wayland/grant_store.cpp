#include "desktop/wayland/grant_store.h"

#include <filesystem>
#include <optional>

#include "platform/file_io.h"

namespace pelmorand {

bool GrantStore::told() const {
    std::error_code error;
    return std::filesystem::symlink_status(path_, error).type() !=
               std::filesystem::file_type::not_found &&
           !error;
}

std::string GrantStore::token() const {
    const std::optional<std::string> content = read_file_start(path_, kMaxReadBytes);
    if (!content) {
        return {};
    }
    std::string line = content->substr(0, content->find('\n'));
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    for (const char c : line) {
        if (c < '!' || c > '~') {
            return {};  // not what the portal gave: offering it would only be refused
        }
    }
    return line;
}

bool GrantStore::save(const std::string& token) {
    std::string error;
    return write(token + "\n", error);
}

bool GrantStore::write(const std::string& content, std::string& error) {
    return replace_file_atomically(path_, content, &error, FileAccess::Private);
}

}  // namespace pelmorand
