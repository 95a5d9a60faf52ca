#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace pelmorand {
namespace {

void set_error(std::string* error, const std::string& what) {
    if (error != nullptr) {
        *error = what + ": " + std::strerror(errno);
    }
}

bool write_all(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<ReadableFile> ReadableFile::open(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer, and a device may wait for
    // its hardware. Only a regular file is read; the flag is cleared for it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return ReadableFile(fd);
}

void ReadableFile::close_descriptor(int fd) {
    ::close(fd);
}

std::optional<size_t> ReadableFile::read_descriptor(int fd, uint64_t offset, char* out,
                                                    size_t size) {
    for (;;) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return std::nullopt;
    }
}

bool replace_file_atomically(const std::string& path, const std::string& content,
                             std::string* error) {
    const std::filesystem::path target(path);
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        set_error(error, "cannot create a file in the folder");
        return false;
    }
    // mkstemp creates 0600; a settings file is as readable as any other file the user makes.
    const mode_t umask_now = ::umask(0);
    ::umask(umask_now);
    ::fchmod(fd, 0666 & ~umask_now);
    if (!write_all(fd, content) || ::fsync(fd) != 0) {
        set_error(error, "cannot write the file");
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        set_error(error, "cannot write the file");
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        set_error(error, "cannot replace the file");
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace pelmorand
