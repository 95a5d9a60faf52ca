#pragma once

#include "platform/browser.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/enter_key.h"
#include "platform/keep_awake.h"
#include "platform/list_reading.h"
#include "platform/local_time.h"
#include "platform/pointer.h"
#include "platform/program_files.h"
#include "platform/random_source.h"
#include "platform/run_session.h"
#include "platform/screen.h"
#include "platform/session_lock.h"
#include "platform/sound.h"

namespace pelmorand {

// Every capability of the desktop the program uses, each behind its own small interface. A
// backend (or the tests' fake) owns the objects; this bundle only refers to them, so each part
// of the logic can be handed just the capabilities it needs.
// Every call is made on the GUI thread and returns before the caller goes on.
struct Desktop {
    Pointer& pointer;
    EnterKey& enter_key;
    Browser& browser;
    Clock& clock;
    Sound& sound;
    Dialogs& dialogs;
    Screen& screen;
    ProgramFiles& program_files;
    RandomSource& random;
    // Only on desktops where driving the pointer needs a granted session (Wayland).
    RunSession* run_session = nullptr;
    // The local wall clock, for working hours and the status line; without one, working hours
    // never hold a run back and the status line gives no start time.
    LocalClock* local_clock = nullptr;
    // Where the desktop offers them: keeping the session awake during a run, and the lock.
    KeepAwake* keep_awake = nullptr;
    SessionLock* session_lock = nullptr;
    // Where link lists are read: on a worker thread in the program.
    ListReading list_reading = ListReading::OnWorkerThread;
};

}  // namespace pelmorand
