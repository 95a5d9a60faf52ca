// Reading and atomically replacing files on Windows: wide-character paths (UTF-8 inside), and
// MoveFileExW to put the new file in place, since a C rename() does not replace an existing file.
#include <windows.h>

#include <string>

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

std::optional<std::string> read_whole_file(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    Handle file(::CreateFileW(to_wide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A folder cannot be opened this way; a device or pipe is not a disk file.
    if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK) {
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            return std::nullopt;
        }
        if (got == 0) break;
        content.append(buffer, got);
    }
    return content;
}

bool replace_file_atomically(const std::string& path, const std::string& content,
                             std::string* error) {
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
