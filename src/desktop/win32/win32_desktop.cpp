#include "desktop/win32/win32_desktop.h"

// clang-format off
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/win32/wide_text.h"

namespace pelmorand {
namespace {

ScreenRect virtual_desktop() {
    return {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
            ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void send_mouse(DWORD flags, LONG dx = 0, LONG dy = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.dwFlags = flags;
    if (::SendInput(1, &input, sizeof input) != 1) {
        log_win32_failure("SendInput");
    }
}

}  // namespace

std::wstring message_box_text(const std::string& text) {
    std::string lines;
    lines.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            lines += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            lines += "\r\n";
        } else {
            lines += c;
        }
    }
    return to_wide(lines);
}

std::wstring open_file_filter(const std::vector<FileFilter>& filters) {
    std::wstring out;
    for (const FileFilter& filter : filters) {
        std::string patterns;
        for (const std::string& pattern : filter.patterns) {
            if (!patterns.empty()) patterns += ';';
            patterns += pattern;
        }
        out += to_wide(filter.description);
        out += L'\0';
        out += patterns.empty() ? std::wstring(L"*.*") : to_wide(patterns);
        out += L'\0';
    }
    out += L'\0';
    return out;
}

AbsoluteInput absolute_input(ScreenPoint to, ScreenRect desk) {
    if (desk.width <= 1 || desk.height <= 1) {
        return {0, 0};
    }
    auto axis = [](int64_t value, int64_t origin, int64_t size) {
        const int64_t pixel = std::clamp<int64_t>(value - origin, 0, size - 1);
        // The smallest value at or past the pixel's left edge: whether the system maps back with
        // a floor over 65536 (Windows) or rounds over 65535 (Wine), it lands on the same pixel.
        return static_cast<int32_t>((pixel * 65536 + size - 1) / size);
    };
    return {axis(to.x, desk.x, desk.width), axis(to.y, desk.y, desk.height)};
}

// --- Pointer ---

ScreenPoint Win32Pointer::position() {
    POINT at{};
    if (!::GetCursorPos(&at)) {
        log_win32_failure("GetCursorPos");
        return {0, 0};
    }
    return {at.x, at.y};
}

void Win32Pointer::move_to(ScreenPoint to) {
    const AbsoluteInput where = absolute_input(to, virtual_desktop());
    send_mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK, where.dx,
               where.dy);
}

void Win32Pointer::left_click() {
    INPUT inputs[2]{};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    if (::SendInput(2, inputs, sizeof(INPUT)) != 2) {
        log_win32_failure("SendInput (left click)");
    }
}

// --- Enter key ---

EnterKeyState Win32EnterKey::read() {
    const SHORT state = ::GetAsyncKeyState(VK_RETURN);
    return {(state & 0x8000) != 0, (state & 0x0001) != 0};
}

// --- Browser ---

bool Win32Browser::open(const WebAddress& address) {
    // The address is the document; no program and no parameters are named.
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", to_wide(address.text()).c_str(), nullptr,
                                             nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32) {
        ::SetLastError(static_cast<DWORD>(reinterpret_cast<INT_PTR>(result)));
        log_win32_failure("ShellExecuteW");
        return false;
    }
    return true;
}

// --- Sound ---

void Win32Sound::beep() {
    if (!::MessageBeep(MB_OK)) {
        log_win32_failure("MessageBeep");
    }
}

// --- Dialogs ---

void Win32Dialogs::message_box(const std::string& text, const std::string& title) {
    // Owned by the active window of this program, if any, so it stays in front of it.
    if (::MessageBoxW(::GetActiveWindow(), message_box_text(text).c_str(), to_wide(title).c_str(),
                      MB_OK | MB_SETFOREGROUND) == 0) {
        log_win32_failure("MessageBoxW");
    }
}

std::string Win32Dialogs::open_file(const std::vector<FileFilter>& filters) {
    const std::wstring filter = open_file_filter(filters);
    std::wstring file(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = ::GetActiveWindow();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                   OFN_NOCHANGEDIR;
    if (!::GetOpenFileNameW(&dialog)) {
        const DWORD error = ::CommDlgExtendedError();
        if (error != 0) {
            ::SetLastError(error);
            log_win32_failure("GetOpenFileNameW");
        }
        return {};
    }
    return to_utf8(file.c_str());
}

// --- Screen ---

ScreenRect Win32Screen::primary_monitor() {
    // The primary monitor always holds the desktop's origin.
    const HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor != nullptr && ::GetMonitorInfoW(monitor, &info)) {
        return {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right - info.rcMonitor.left,
                info.rcMonitor.bottom - info.rcMonitor.top};
    }
    log_win32_failure("GetMonitorInfoW");
    return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

// --- Program files ---

std::string Win32ProgramFiles::program_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            log_win32_failure("GetModuleFileNameW");
            return ".";
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // the path was cut off: try again with more room
    }
    const size_t separator = path.find_last_of(L"\\/");
    return to_utf8(separator == std::wstring::npos ? L"." : path.substr(0, separator));
}

}  // namespace pelmorand

