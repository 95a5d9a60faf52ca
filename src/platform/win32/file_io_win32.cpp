// Reading and atomically replacing files on Windows: wide-character paths (UTF-8 inside), and
// MoveFileExW to put the new file in place, since a C rename() does not replace an existing file.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/file_io.h"
#include "platform/win32/wide_text.h"

namespace pelmorand {
namespace {

void set_error(std::string* error, const std::string& what) {
    if (error == nullptr) {
        return;
    }
    const DWORD code = ::GetLastError();
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = text != nullptr ? to_utf8(text) : "error " + std::to_string(code);
    if (text != nullptr) {
        ::LocalFree(text);
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
        reason.pop_back();
    }
    *error = what + ": " + reason;
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    bool close() {
        if (!valid()) return true;
        const bool closed = ::CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

}  // namespace

std::optional<ReadableFile> ReadableFile::open(const std::string& path, ReadProblem* problem) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        if (problem != nullptr) *problem = {false, "no file is named"};
        return std::nullopt;
    }
    // A C run-time descriptor over a wide-character path. A folder cannot be opened this way; a
    // pipe or device is not a disk file and is refused at once.
    const std::wstring wide = to_wide(path);
    const int fd = ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        if (problem != nullptr) {
            const int code = errno;
            const DWORD attributes = ::GetFileAttributesW(wide.c_str());
            const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
            *problem = {exists, exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                    ? "it is a folder, not a file"
                                    : std::strerror(code)};
        }
        return std::nullopt;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK) {
        if (problem != nullptr) *problem = {true, "it is not a regular file"};
        ::_close(fd);
        return std::nullopt;
    }
    return ReadableFile(fd);
}

void ReadableFile::close_descriptor(int fd) {
    ::_close(fd);
}

std::optional<size_t> ReadableFile::read_descriptor(int fd, uint64_t offset, char* out,
                                                    size_t size) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1U << 30));
    if (!::ReadFile(handle, out, wanted, &got, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        return std::nullopt;
    }
    return got;
}

// Windows files take their folder's access list; `access` is a matter of POSIX permission bits.
bool replace_file_atomically(const std::string& path, const std::string& content,
                             std::string* error, FileAccess /*access*/) {
    if (path.empty()) {
        if (error != nullptr) *error = "no folder of the user's own to write the file in";
        return false;
    }
    const std::wstring target = to_wide(path);
    // The temporary file sits in the same folder, so the move is a rename on the same volume.
    std::wstring temp;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temp = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
               std::to_wstring(::GetTickCount() + attempt) + L".tmp";
        created = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    Handle file(created);
    if (!file.valid()) {
        set_error(error, "cannot create a file in the folder");
        return false;
    }
    size_t done = 0;
    while (done < content.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1U << 20));
        DWORD written = 0;
        if (!::WriteFile(file.get(), content.data() + done, chunk, &written, nullptr) ||
            written == 0) {
            set_error(error, "cannot write the file");
            file.close();
            ::DeleteFileW(temp.c_str());
            return false;
        }
        done += written;
    }
    if (!::FlushFileBuffers(file.get()) || !file.close()) {
        set_error(error, "cannot write the file");
        ::DeleteFileW(temp.c_str());
        return false;
    }
    if (!::MoveFileExW(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        set_error(error, "cannot replace the file");
        ::DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace pelmorand
