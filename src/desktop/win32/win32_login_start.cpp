#include "desktop/win32/win32_login_start.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "platform/win32/wide_text.h"

namespace pelmorand {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where Task Manager's Startup page keeps a Run value switched off without removing it: a binary
// value of the same name whose first byte is odd (2 on, 3 off, followed by the time of the change).
constexpr const wchar_t* kApprovedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

bool switched_off_in_task_manager(const std::wstring& value_name) {
    DWORD size = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, kApprovedKey, value_name.c_str(), RRF_RT_REG_BINARY,
                       nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size == 0) {
        return false;  // no such value: Task Manager has not switched it
    }
    std::vector<BYTE> data(size);
    return ::RegGetValueW(HKEY_CURRENT_USER, kApprovedKey, value_name.c_str(), RRF_RT_REG_BINARY,
                          nullptr, data.data(), &size) == ERROR_SUCCESS &&
           size > 0 && (data[0] & 1) != 0;
}

std::string system_reason(LSTATUS status) {
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&text), 0,
                     nullptr);
    std::string reason = text != nullptr ? to_utf8(text) : "error " + std::to_string(status);
    ::LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

}  // namespace

Win32LoginStart::Win32LoginStart(std::string program, std::wstring value_name)
    : program_(std::move(program)), value_name_(std::move(value_name)) {}

std::wstring Win32LoginStart::command_for(const std::string& program) {
    return L"\"" + to_wide(program) + L"\"";
}

std::string Win32LoginStart::running_program() {
    // A long path does not fit MAX_PATH: grow the buffer until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) {
            log_win32_failure("GetModuleFileNameW (start at login)");
            return "";
        }
        if (got < path.size()) {
            path.resize(got);
            return to_utf8(path);
        }
        if (path.size() >= 32768) return "";  // longer than any path Windows has
        path.resize(path.size() * 2);
    }
}

bool Win32LoginStart::enabled() const {
    DWORD type = 0;
    DWORD size = 0;
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kRunKey, value_name_.c_str(),
                                          RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                                          &type, nullptr, &size);
    // An empty string is two bytes: its terminator. An empty command starts nothing.
    return status == ERROR_SUCCESS && size > sizeof(wchar_t) &&
           !switched_off_in_task_manager(value_name_);
}

bool Win32LoginStart::set_enabled(bool enabled, std::string& error) {
    if (!enabled) {
        const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, value_name_.c_str());
        if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return true;
        error = "the start at login cannot be removed from the registry (" + system_reason(status) + ")";
        return false;
    }
    if (program_.empty()) {
        error = "the program's own path cannot be read";
        return false;
    }
    const std::wstring command = command_for(program_);
    const LSTATUS status = ::RegSetKeyValueW(
        HKEY_CURRENT_USER, kRunKey, value_name_.c_str(), REG_SZ, command.c_str(),
        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) {
        error = "the start at login cannot be written to the registry (" + system_reason(status) + ")";
        return false;
    }
    // Ticked here means on: a switch-off from Task Manager's Startup page would keep it off.
    const LSTATUS approved =
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovedKey, value_name_.c_str());
    if (approved != ERROR_SUCCESS && approved != ERROR_FILE_NOT_FOUND) {
        error = "the start at login is switched off in Task Manager and cannot be switched on (" +
                system_reason(approved) + ")";
        return false;
    }
    return true;
}

}  // namespace pelmorand
