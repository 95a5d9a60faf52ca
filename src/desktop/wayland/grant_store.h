#pragma once

#include <string>

namespace pelmorand {

// The file that keeps the user's portal grant between runs: the restore token of the last
// granted session (remote-desktop portal 2 and later) on one line, and by being there at all,
// that the user has been told once what the desktop's dialog asks.
class GrantStore {
public:
    static constexpr size_t kMaxReadBytes = 4096;

    explicit GrantStore(std::string path) : path_(std::move(path)) {}

    // Whether anything is at the path (the user has been told); never opens it.
    bool told() const;
    // The token kept, or "" when there is none, the file cannot be read (a pipe, a device, a
    // folder in its place) or its first line is not a token. Reads at most kMaxReadBytes.
    std::string token() const;
    // Keeps `token` (may be "") for the next run. False when the file could not be written.
    bool save(const std::string& token);

    const std::string& path() const { return path_; }

private:
    // The one place the file is written.
    bool write(const std::string& content, std::string& error);

    std::string path_;
};

}  // namespace pelmorand
