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

void set_error(std::string* error, const std::string& what, int code) {
    if (error != nullptr) {
        *error = what + ": " + std::strerror(code);
    }
}

void set_problem(ReadProblem* problem, bool exists, std::string reason) {
    if (problem != nullptr) {
        *problem = {exists, std::move(reason)};
    }
}

// What stands at a path instead of a regular file, in words for a message.
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    if (S_ISFIFO(mode)) return "it is a pipe, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    return "it is not a regular file";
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

// The file that `path` leads to: the path itself, or the end of its chain of symbolic links
// (relative links count from their own folder). nullopt with `code` set for a loop.
std::optional<std::filesystem::path> follow_links(std::filesystem::path path, int& code) {
    // The system's own limit on links followed in one lookup is 40 on Linux.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;  // the file itself, or nothing yet (the write then says what is wrong)
        }
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) {
            code = length < 0 ? errno : ENAMETOOLONG;  // a link changed while it was read
            return std::nullopt;
        }
        target.resize(static_cast<size_t>(length));
        path = path.parent_path() / target;  // an absolute target replaces the whole path
    }
    code = ELOOP;
    return std::nullopt;
}

// The permission bits the new file gets.
mode_t mode_for(FileAccess access, const struct stat* existing) {
    if (access == FileAccess::Private) {
        return 0600;
    }
    if (existing != nullptr) {
        return existing->st_mode & 0777;
    }
    if (access == FileAccess::NewPrivate) {
        return 0600;
    }
    const mode_t umask_now = ::umask(0);
    ::umask(umask_now);
    return 0666 & ~umask_now;
}

// Makes a rename in `folder` last through a power cut; a folder that cannot be synced (some file
// systems refuse) still holds the new file.
void sync_folder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::optional<ReadableFile> ReadableFile::open(const std::string& path, ReadProblem* problem) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        set_problem(problem, false, "no file is named");
        return std::nullopt;
    }
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer, and a device may wait for
    // its hardware. Only a regular file is read; the flag is cleared for it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        struct stat link {};
        if (code == ENOENT && ::lstat(path.c_str(), &link) == 0) {
            set_problem(problem, true, "it is a symbolic link to a file that does not exist");
        } else {
            // Nothing there (or a part of the path is no folder); any other refusal leaves open
            // whether a file stands there, so it counts as one.
            set_problem(problem, code != ENOENT && code != ENOTDIR, std::strerror(code));
        }
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        set_problem(problem, true, kind_of(info.st_mode));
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
                             std::string* error, FileAccess access) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        if (error != nullptr) *error = "no folder of the user's own to write the file in";
        return false;
    }
    int code = 0;
    const std::optional<std::filesystem::path> target = follow_links(path, code);
    if (!target) {
        set_error(error, "cannot follow the link to the file", code);
        return false;
    }
    struct stat existing {};
    const bool exists = ::lstat(target->c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        if (error != nullptr)
            *error = std::string("cannot replace the file: ") + kind_of(existing.st_mode);
        return false;
    }
    std::string temp =
        (target->parent_path() / ("." + target->filename().string() + ".XXXXXX")).string();
    // mkstemp makes the file 0600 and never follows a link someone put in its way.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        set_error(error, "cannot create a file in the folder", errno);
        return false;
    }
    // Should the change of mode fail, the file stays 0600: never more open than asked.
    ::fchmod(fd, mode_for(access, exists ? &existing : nullptr));
    if (!write_all(fd, content) || ::fsync(fd) != 0) {
        set_error(error, "cannot write the file", errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        set_error(error, "cannot write the file", errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), target->c_str()) != 0) {
        set_error(error, "cannot replace the file", errno);
        ::unlink(temp.c_str());
        return false;
    }
    sync_folder(target->parent_path());
    return true;
}

}  // namespace pelmorand
