#pragma once

#include <cstdint>

#include "platform/keep_awake.h"
#include "platform/session_lock.h"

namespace pelmorand {

// Keeps a Windows session awake during a run: SetThreadExecutionState with ES_CONTINUOUS,
// ES_SYSTEM_REQUIRED and ES_DISPLAY_REQUIRED while held, ES_CONTINUOUS alone when given back. The
// state belongs to the calling thread, so both calls come from the GUI thread. Each change is
// logged as one line tagged "pelmorand.session".
class Win32KeepAwake final : public KeepAwake {
public:
    ~Win32KeepAwake() override;
    void hold() override;
    void release() override;

private:
    bool held_ = false;
};

// The lock of the user's session as WTSRegisterSessionNotification reports it to a message-only
// window of its own: locked from WTS_SESSION_LOCK until WTS_SESSION_UNLOCK. Where the system does
// not report (the registration fails), never locked, logged once.
class Win32SessionLock final : public SessionLock {
public:
    Win32SessionLock();
    ~Win32SessionLock() override;
    Win32SessionLock(const Win32SessionLock&) = delete;
    Win32SessionLock& operator=(const Win32SessionLock&) = delete;

    bool locked() override { return locked_; }
    // A WM_WTSSESSION_CHANGE's code, as its window receives it.
    void session_changed(uintptr_t change);

private:
    void* window_ = nullptr;  // the HWND; <windows.h> stays out of the headers that include this
    bool registered_ = false;
    bool locked_ = false;
};

}  // namespace pelmorand
