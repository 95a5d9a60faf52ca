#pragma once

#include <optional>
#include <string>

namespace pelmorand {

// The whole content of a regular file, byte for byte; nullopt when the path is empty, names a
// folder, does not exist or cannot be read.
std::optional<std::string> read_whole_file(const std::string& path);

// Replaces the file at `path` with `content` so that it is either the old or the new file, never
// a truncated one: a temporary file in the same folder is written, flushed and renamed over it.
// On failure the old file stays and `error` (when given) says why.
bool replace_file_atomically(const std::string& path, const std::string& content,
                             std::string* error = nullptr);

}  // namespace pelmorand
