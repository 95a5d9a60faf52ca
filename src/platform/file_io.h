#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/byte_source.h"

namespace pelmorand {

// Why a path could not be opened for reading.
struct ReadProblem {
    // Something stands at the path (a file without read permission, a folder, a pipe, a symbolic
    // link to nothing): unlike a missing file, it may hold what the user wants kept.
    bool exists = false;
    std::string reason;  // the system's words, or what stands there instead of a regular file
};

// A regular file open for reading. Opening never blocks: a path that names a pipe, a device, a
// socket or a folder is a file that cannot be read, like one that does not exist.
class ReadableFile final : public ByteSource {
public:
    // nullopt when the path is empty, holds a NUL byte, does not exist, is not a regular file or
    // cannot be opened; `problem` (when given) then says why.
    static std::optional<ReadableFile> open(const std::string& path,
                                            ReadProblem* problem = nullptr);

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
// value). nullopt when it cannot be opened (see ReadableFile::open) or read; `problem` (when
// given) then says why.
std::optional<std::string> read_file_start(const std::string& path, size_t max_bytes,
                                           ReadProblem* problem = nullptr);

// The whole content of a regular file, byte for byte; nullopt as for read_file_start.
std::optional<std::string> read_whole_file(const std::string& path);

// The whole content of a regular file of at most `max_bytes`, byte for byte. A longer file cannot
// be read whole: nullopt, and `problem` (when given) says it stands there and is too large, so
// that nothing writes it back from a part of it. nullopt as for read_file_start otherwise.
std::optional<std::string> read_whole_file_within(const std::string& path, size_t max_bytes,
                                                  ReadProblem* problem = nullptr);

// Who may read a file that replace_file_atomically writes (POSIX permission bits; Windows files
// take their folder's access list whatever is asked).
enum class FileAccess {
    // A new file is made as any file of the user's (0666 less the umask); an existing one keeps
    // its mode. For files the user may share, such as a link list.
    Usual,
    // A new file is 0600; an existing one keeps its mode, which the user may have chosen. For
    // the user's settings.
    NewPrivate,
    // Always 0600, whatever mode the old file had. For secrets, such as a grant of the desktop.
    Private,
};

// Replaces the file at `path` with `content` so that it is either the old or the new file, never
// a truncated one: a temporary file in the same folder is written, flushed and renamed over it.
// A symbolic link at `path` stays: the file it leads to is replaced, in that file's folder (a
// settings file kept in a dotfiles repository stays there). Only a regular file (or nothing) is
// replaced: a folder, a pipe or a device at the path is left alone. `path` must be a full path;
// an empty one names no file. On failure the old file stays and `error` (when given) says why.
bool replace_file_atomically(const std::string& path, const std::string& content,
                             std::string* error = nullptr, FileAccess access = FileAccess::Usual);

}  // namespace pelmorand
