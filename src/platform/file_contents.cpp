// Reading a file's content through the system's ReadableFile (file_io.cpp on POSIX,
// win32/file_io_win32.cpp on Windows).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_io.h"

namespace pelmorand {

std::optional<std::string> read_file_start(const std::string& path, size_t max_bytes) {
    std::optional<ReadableFile> file = ReadableFile::open(path);
    if (!file) {
        return std::nullopt;
    }
    // One byte more than asked tells whether the file goes on.
    const size_t limit = max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1;
    std::string content;
    char buffer[65536];
    while (content.size() < limit) {
        const size_t wanted = std::min(sizeof buffer, limit - content.size());
        const size_t n = file->read_at(content.size(), buffer, wanted);
        if (n == 0) break;
        content.append(buffer, n);
    }
    if (file->failed()) {
        return std::nullopt;
    }
    if (content.size() > max_bytes) {
        content.resize(max_bytes);
        const size_t line_end = content.find_last_of("\r\n");
        content.resize(line_end == std::string::npos ? 0 : line_end + 1);
    }
    return content;
}

std::optional<std::string> read_whole_file(const std::string& path) {
    return read_file_start(path, SIZE_MAX);
}

}  // namespace pelmorand
