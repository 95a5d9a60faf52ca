#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/enter_key.h"
#include "platform/fixed_seed_random.h"
#include "platform/pointer.h"
#include "platform/program_files.h"
#include "platform/random_source.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace pelmorand {

// The desktop of a Windows session, one class per capability. Every call is made on the GUI
// thread. A failing system call is logged as one line tagged "pelmorand.win32" and otherwise
// treated as the interface says (a pointer that cannot be read is at (0, 0), and so on).

class Win32Pointer final : public Pointer {
public:
    ScreenPoint position() override;
    // SendInput, absolute over the virtual desktop: real input, so the idle timer resets.
    void move_to(ScreenPoint to) override;
    void left_click() override;
};

// GetAsyncKeyState(VK_RETURN): the high bit is "down now", the low bit "pressed since the
// previous call" (of any program, as the system keeps it).
class Win32EnterKey final : public EnterKey {
public:
    EnterKeyState read() override;
};

// ShellExecuteW("open", address) with a checked web address: the shell hands it to the default
// browser. Never a command interpreter, never a program path.
class Win32Browser final : public Browser {
public:
    bool open(const WebAddress& address) override;
};

class Win32Sound final : public Sound {
public:
    void beep() override;  // MessageBeep: Wine rings the X bell with it, Beep() it does not
};

class Win32Dialogs final : public Dialogs {
public:
    void message_box(const std::string& text, const std::string& title) override;
    std::string open_file(const std::vector<FileFilter>& filters) override;
};

class Win32Screen final : public Screen {
public:
    ScreenRect primary_monitor() override;
};

class Win32ProgramFiles final : public ProgramFiles {
public:
    std::string program_folder() override;  // the folder of GetModuleFileNameW(nullptr)
};

// The pieces of the backend that can be checked without a desktop.

// A lone CR (as texts written for Windows use) or a lone LF as CR LF, which a message box needs.
std::wstring message_box_text(const std::string& text);

// The filter string of the open-file dialog: "description\0patterns\0…\0\0", patterns joined
// by ';', "*.*" for an entry without patterns.
std::wstring open_file_filter(const std::vector<FileFilter>& filters);

// Where a point of the virtual desktop lies in SendInput's absolute coordinates (0..65535 over
// the virtual desktop's rectangle), so that mapping back gives the same pixel; points outside go
// to the nearest edge.
struct AbsoluteInput {
    int32_t dx = 0;
    int32_t dy = 0;
    bool operator==(const AbsoluteInput&) const = default;
};
AbsoluteInput absolute_input(ScreenPoint to, ScreenRect virtual_desktop);

}  // namespace pelmorand

#include "desktop/win32/win32_session.h"
#include "platform/desktop.h"
#include "platform/steady_clock.h"

namespace pelmorand {

// Every capability of the Windows desktop, owned in one place; bundle() hands them to the logic.
class Win32Desktop {
public:
    Desktop bundle() {
        Desktop desktop{pointer_, enter_key_, browser_, clock_, sound_,
                        dialogs_, screen_,    files_,   random_};
        desktop.local_clock = &local_clock_;
        desktop.keep_awake = &keep_awake_;
        desktop.session_lock = &session_lock_;
        return desktop;
    }

private:
    Win32Pointer pointer_;
    Win32EnterKey enter_key_;
    Win32Browser browser_;
    SteadyClock clock_;  // a steady counter anchored at local midnight of the start day
    Win32Sound sound_;
    Win32Dialogs dialogs_;
    Win32Screen screen_;
    Win32ProgramFiles files_;
    FixedSeedRandom random_;
    SystemLocalClock local_clock_;
    Win32KeepAwake keep_awake_;
    Win32SessionLock session_lock_;
};

}  // namespace pelmorand
