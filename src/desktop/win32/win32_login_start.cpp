#include "desktop/win32/win32_login_start.h"

#include <windows.h>

#include <utility>

#include "platform/win32/wide_text.h"

namespace pelmorand {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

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

bool Win32LoginStart::enabled() const {
    DWORD type = 0;
    DWORD size = 0;
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kRunKey, value_name_.c_str(),
                                          RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                                          &type, nullptr, &size);
    // An empty string is two bytes: its terminator. An empty command starts nothing.
    return status == ERROR_SUCCESS && size > sizeof(wchar_t);
}

bool Win32LoginStart::set_enabled(bool enabled, std::string& error) {
    if (!enabled) {
        const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, value_name_.c_str());
        if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return true;
        error = "the start at login cannot be removed from the registry (" + system_reason(status) + ")";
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
    return true;
}

}  // namespace pelmorand
