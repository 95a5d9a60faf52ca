// Reading a file's content through the system's ReadableFile (opened and read in file_io.cpp on
// POSIX, win32/file_io_win32.cpp on Windows), and the parts of ReadableFile both systems share.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_io.h"

namespace pelmorand {

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), failed_(other.failed_) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close_descriptor(fd_);
        fd_ = std::exchange(other.fd_, -1);
        failed_ = other.failed_;
    }
    return *this;
}

ReadableFile::~ReadableFile() {
    if (fd_ >= 0) close_descriptor(fd_);
}

size_t ReadableFile::read_at(uint64_t offset, char* out, size_t size) {
    if (fd_ < 0 || failed_ || offset > static_cast<uint64_t>(INT64_MAX)) {
        return 0;
    }
    const std::optional<size_t> got = read_descriptor(fd_, offset, out, size);
    if (!got) {
        failed_ = true;
        return 0;
    }
    return *got;
}

namespace {

// Up to `limit` bytes of `file` from its start; nullopt (with `problem` set) after a read error.
std::optional<std::string> read_up_to(ReadableFile& file, size_t limit, ReadProblem* problem) {
    std::string content;
    char buffer[65536];
    while (content.size() < limit) {
        const size_t wanted = std::min(sizeof buffer, limit - content.size());
        const size_t n = file.read_at(content.size(), buffer, wanted);
        if (n == 0) break;
        content.append(buffer, n);
    }
    if (file.failed()) {
        if (problem != nullptr) {
            *problem = {true, "reading it failed"};
        }
        return std::nullopt;
    }
    return content;
}

// One byte more than `max_bytes`: reading it tells whether the file goes on.
size_t one_more(size_t max_bytes) {
    return max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1;
}

}  // namespace

std::optional<std::string> read_file_start(const std::string& path, size_t max_bytes,
                                           ReadProblem* problem) {
    std::optional<ReadableFile> file = ReadableFile::open(path, problem);
    if (!file) {
        return std::nullopt;
    }
    std::optional<std::string> content = read_up_to(*file, one_more(max_bytes), problem);
    if (content && content->size() > max_bytes) {
        content->resize(max_bytes);
        const size_t line_end = content->find_last_of("\r\n");
        content->resize(line_end == std::string::npos ? 0 : line_end + 1);
    }
    return content;
}

std::optional<std::string> read_whole_file(const std::string& path) {
    return read_file_start(path, SIZE_MAX);
}

std::optional<std::string> read_whole_file_within(const std::string& path, size_t max_bytes,
                                                  ReadProblem* problem) {
    std::optional<ReadableFile> file = ReadableFile::open(path, problem);
    if (!file) {
        return std::nullopt;
    }
    std::optional<std::string> content = read_up_to(*file, one_more(max_bytes), problem);
    if (content && content->size() > max_bytes) {
        if (problem != nullptr) {
            *problem = {true, "it is larger than " + std::to_string(max_bytes) + " bytes"};
        }
        return std::nullopt;
    }
    return content;
}

}  // namespace pelmorand
