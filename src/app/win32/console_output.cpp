#include "app/win32/console_output.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace pelmorand {
namespace {

bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The starter's console, attached once; null when the starter has none.
HANDLE parent_console() {
    static const HANDLE console = [] {
        if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return HANDLE{nullptr};
        const HANDLE opened =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        return usable(opened) ? opened : HANDLE{nullptr};
    }();
    return console;
}

}  // namespace

void write_standard(StandardStream stream, const std::string& text) {
    if (text.empty()) return;
    HANDLE handle =
        ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (!usable(handle)) handle = parent_console();
    if (!usable(handle)) return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 whatever its code page; its lines end in CR LF.
        std::wstring wide;
        for (const wchar_t c : to_wide(text)) {
            if (c == L'\n') wide += L'\r';
            wide += c;
        }
        DWORD written = 0;
        ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    DWORD written = 0;
    ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace pelmorand
