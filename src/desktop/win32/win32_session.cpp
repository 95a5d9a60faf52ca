#include "desktop/win32/win32_session.h"

#include <windows.h>
#include <wtsapi32.h>

#include <cstdio>

#include "platform/win32/wide_text.h"

namespace pelmorand {
namespace {

constexpr const wchar_t* kLockWindowClass = L"PelmorandSessionLock";

void log_session(const char* text) {
    std::fprintf(stderr, "pelmorand.session: %s\n", text);
    std::fflush(stderr);
}

LRESULT CALLBACK lock_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* lock = reinterpret_cast<Win32SessionLock*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (lock != nullptr && message == WM_WTSSESSION_CHANGE) {
        lock->session_changed(w);
        return 0;
    }
    return ::DefWindowProcW(window, message, w, l);
}

}  // namespace

Win32KeepAwake::~Win32KeepAwake() {
    release();
}

void Win32KeepAwake::hold() {
    if (held_) return;
    if (::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) == 0) {
        log_win32_failure("SetThreadExecutionState (keep awake)");
        return;
    }
    held_ = true;
    log_session("the session is kept awake during the run (SetThreadExecutionState)");
}

void Win32KeepAwake::release() {
    if (!held_) return;
    held_ = false;
    if (::SetThreadExecutionState(ES_CONTINUOUS) == 0) {
        log_win32_failure("SetThreadExecutionState (release)");
        return;
    }
    log_session("the session may idle and sleep again");
}

Win32SessionLock::Win32SessionLock() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &lock_window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = kLockWindowClass;
    if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        log_win32_failure("RegisterClassExW (session lock)");
        return;
    }
    // A message-only window: never shown, it only receives the session's notifications.
    const HWND window = ::CreateWindowExW(0, kLockWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                          nullptr, instance, this);
    window_ = window;
    if (window == nullptr) {
        log_win32_failure("CreateWindowExW (session lock)");
        return;
    }
    registered_ = ::WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION) != 0;
    if (!registered_) {
        log_win32_failure("WTSRegisterSessionNotification: a lock by hand will not end a run");
    }
}

Win32SessionLock::~Win32SessionLock() {
    const HWND window = static_cast<HWND>(window_);
    if (window == nullptr) return;
    if (registered_) ::WTSUnRegisterSessionNotification(window);
    ::DestroyWindow(window);
}

void Win32SessionLock::session_changed(uintptr_t change) {
    if (change == WTS_SESSION_LOCK) {
        locked_ = true;
        log_session("the session was locked");
    } else if (change == WTS_SESSION_UNLOCK) {
        locked_ = false;
        log_session("the session was unlocked");
    }
}

}  // namespace pelmorand
