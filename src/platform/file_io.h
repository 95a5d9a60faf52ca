#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/byte_source.h"

namespace pelmorand {

// A regular file open for reading. Opening never blocks: a path that names a pipe, a device, a
// socket or a folder is a file that cannot be read, like one that does not exist.
class ReadableFile final : public ByteSource {
public:
    // nullopt when the path is empty, holds a NUL byte, does not exist, is not a regular file or
    // cannot be opened.
    static std::optional<ReadableFile> open(const std::string& path);

    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    // Copies up to `size` bytes from `offset` into `out`; returns how many, 0 at the end of the
    // file as it is now (it may have shrunk or grown since it was opened) and after a read error.
    size_t read_at(uint64_t offset, char* out, size_t size) override;
    // Whether a read failed (an I/O error, not the end of the file).
    bool failed() const { return failed_; }

private:
    explicit ReadableFile(int fd) : fd_(fd) {}
    // Closes a descriptor this class opened, the system's way.
    static void close_descriptor(int fd);
    // One positioned read, the system's way (the descriptor's own position is not used): the
    // number of bytes read, 0 at the end of the file, nullopt after a read error.
    static std::optional<size_t> read_descriptor(int fd, uint64_t offset, char* out, size_t size);

    int fd_ = -1;
    bool failed_ = false;
};

// The beginning of a regular file, byte for byte: all of it when it holds at most `max_bytes`,
// else its whole lines within the first `max_bytes` (a line cut in two would read as another
// value). nullopt when it cannot be opened (see ReadableFile::open) or read.
std::optional<std::string> read_file_start(const std::string& path, size_t max_bytes);

// The whole content of a regular file, byte for byte; nullopt as for read_file_start.
std::optional<std::string> read_whole_file(const std::string& path);

// Replaces the file at `path` with `content` so that it is either the old or the new file, never
// a truncated one: a temporary file in the same folder is written, flushed and renamed over it.
// On failure the old file stays and `error` (when given) says why.
bool replace_file_atomically(const std::string& path, const std::string& content,
                             std::string* error = nullptr);

}  // namespace pelmorand
