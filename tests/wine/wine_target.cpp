// A Win32 window for the end-to-end tests of pelmorand.exe under Wine. It covers the primary
// screen, so the pointer is always over a Wine window: Wine hears of pointer motion only over
// its own windows, and delivers the program's synthetic clicks only to them. Every left button
// press and release it receives is appended to the log file named by its argument, as
// "press X Y" or "release X Y" in screen pixels, one line each. It never takes the focus: while a
// window of another Wine program is in the foreground, Wine does not pass the program's
// SendInput moves on to the X pointer.
//
// Started with "--broadcast NAME" instead, it sends the registered window message NAME to every
// top-level window (as Explorer does with "TaskbarCreated" when it restarts) and ends. Started
// with "--session-change CODE", it posts WM_WTSSESSION_CHANGE with CODE (7 lock, 8 unlock) to the
// program's session-lock window, as Windows does when the user locks or unlocks the session.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

FILE* g_log = nullptr;

void log_button(const char* what, HWND window, LPARAM l) {
    POINT at{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
    ::ClientToScreen(window, &at);
    if (g_log != nullptr) {
        std::fprintf(g_log, "%s %ld %ld\n", what, static_cast<long>(at.x), static_cast<long>(at.y));
        std::fflush(g_log);
    }
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_LBUTTONDOWN: log_button("press", window, l); return 0;
        case WM_LBUTTONUP: log_button("release", window, l); return 0;
        case WM_DESTROY: ::PostQuitMessage(0); return 0;
        default: return ::DefWindowProcW(window, message, w, l);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) {
        return 2;
    }
    if (argc == 3 && std::wstring(argv[1]) == L"--broadcast") {
        const UINT message = ::RegisterWindowMessageW(argv[2]);
        return message != 0 && ::PostMessageW(HWND_BROADCAST, message, 0, 0) ? 0 : 5;
    }
    if (argc == 3 && std::wstring(argv[1]) == L"--session-change") {
        const WPARAM change = std::wcstoul(argv[2], nullptr, 10);
        int posted = 0;
        // The program hears of the session on a message-only window of its own.
        for (HWND window = nullptr;
             (window = ::FindWindowExW(HWND_MESSAGE, window, L"PelmorandSessionLock", nullptr));) {
            posted += ::PostMessageW(window, WM_WTSSESSION_CHANGE, change, 0) ? 1 : 0;
        }
        return posted > 0 ? 0 : 6;
    }
    g_log = ::_wfopen(argv[1], L"ab");  // binary: lines end in LF alone
    if (g_log == nullptr) {
        return 3;
    }
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    window_class.lpszClassName = L"PelmorandWineTarget";
    ::RegisterClassW(&window_class);
    const HWND window = ::CreateWindowExW(
        WS_EX_NOACTIVATE, window_class.lpszClassName, L"Pelmorand Wine target",
        WS_POPUP | WS_VISIBLE, 0, 0, ::GetSystemMetrics(SM_CXSCREEN),
        ::GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 4;
    }
    std::fprintf(g_log, "ready\n");
    std::fflush(g_log);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
