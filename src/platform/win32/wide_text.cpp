#include "platform/win32/wide_text.h"

#include <windows.h>

#include <cstdio>

namespace pelmorand {
namespace {

std::wstring convert(UINT code_page, DWORD flags, std::string_view text) {
    const int length = ::MultiByteToWideChar(code_page, flags, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(code_page, flags, text.data(), static_cast<int>(text.size()),
                          wide.data(), length);
    return wide;
}

}  // namespace

std::wstring to_wide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    std::wstring wide = convert(CP_UTF8, MB_ERR_INVALID_CHARS, text);
    if (wide.empty()) {
        wide = convert(CP_ACP, 0, text);
    }
    return wide;
}

std::string to_utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0, nullptr,
                                             nullptr);
    if (length <= 0) {
        return {};
    }
    std::string utf8(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                          length, nullptr, nullptr);
    return utf8;
}

void log_win32_failure(const char* what) {
    const DWORD error = ::GetLastError();
    wchar_t* system_text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&system_text), 0, nullptr);
    std::string reason = system_text != nullptr ? to_utf8(system_text) : std::string();
    if (system_text != nullptr) {
        ::LocalFree(system_text);
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    char line[512];
    std::snprintf(line, sizeof line, "pelmorand.win32: %s failed (error %lu%s%s)\n", what,
                  static_cast<unsigned long>(error), reason.empty() ? "" : ": ", reason.c_str());
    ::OutputDebugStringA(line);
    std::fputs(line, stderr);
}

}  // namespace pelmorand
