#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/browser.h"
#include "platform/clock.h"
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

// The web-address rule of the link layer once more, then ShellExecuteW("open", address): the
// shell hands it to the default browser. Never a command interpreter, never a program path.
class Win32Browser final : public Browser {
public:
    bool open(const std::string& address) override;
};

// A steady counter (QueryPerformanceCounter) anchored at local midnight of the start day.
class Win32Clock final : public Clock {
public:
    Win32Clock();
    double seconds_since_start_day() override;

private:
    double start_seconds_since_midnight_ = 0;
    int64_t start_count_ = 0;
    int64_t counts_per_second_ = 1;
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

class Win32Random final : public RandomSource {
public:
    float next_fraction() override { return random_.next(); }

private:
    FixedSeedRandom random_;
};

// The pieces of the backend that can be checked without a desktop.

// A lone CR (as texts written for Windows use) or a lone LF as CR LF, which a message box needs.
std::wstring message_box_text(const std::string& text);

// The filter string of the open-file dialog: "description\0patterns\0…\0\0", patterns joined
// by ';', "*.*" for an entry without patterns.
std::wstring open_file_filter(const std::vector<FileFilter>& filters);

// Where a point of the virtual desktop lies in SendInput's absolute coordinates (0..65535 over
// the virtual desktop's rectangle), nearest the pixel's centre; points outside go to the edge.
struct AbsoluteInput {
    int32_t dx = 0;
    int32_t dy = 0;
    bool operator==(const AbsoluteInput&) const = default;
};
AbsoluteInput absolute_input(ScreenPoint to, ScreenRect virtual_desktop);

// Seconds since local midnight of a SYSTEMTIME-like time of day.
double seconds_since_midnight(int hour, int minute, int second, int milliseconds);

}  // namespace pelmorand

#include "platform/desktop.h"

namespace pelmorand {

// Every capability of the Windows desktop in one object, presented to the window models through
// the one-class Desktop interface they take today.
class Win32Desktop final : public Desktop {
public:
    Win32Pointer pointer;
    Win32EnterKey enter_key;
    Win32Browser browser;
    Win32Clock clock;
    Win32Sound sound;
    Win32Dialogs dialogs;
    Win32Screen screen;
    Win32ProgramFiles program_files;
    Win32Random random;

    ScreenPoint cursor_pos() override { return pointer.position(); }
    void set_cursor_pos(int32_t x, int32_t y) override { pointer.move_to({x, y}); }
    void left_click() override { pointer.left_click(); }
    int16_t enter_key_state() override;
    bool open_url(const std::string& url) override { return browser.open(url); }
    double clock_seconds() override { return clock.seconds_since_start_day(); }
    void beep() override { sound.beep(); }
    float random_fraction() override { return random.next_fraction(); }
    void message_box(const std::string& text, const std::string& title) override {
        dialogs.message_box(text, title);
    }
    std::string open_file_dialog(const std::string& filter) override;
    ScreenSize screen_size() override;
    std::string program_folder() override { return program_files.program_folder(); }
};

// "description|patterns|description|patterns…" (patterns joined by ';') as a filter list.
std::vector<FileFilter> parse_filter_list(const std::string& filter);

}  // namespace pelmorand
