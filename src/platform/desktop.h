#pragma once

#include <cstdint>
#include <string>

#include "platform/geometry.h"

namespace pelmorand {

struct ScreenSize {
    double width = 0;   // pixels
    double height = 0;  // pixels
};

// Everything the program asks of the desktop, behind one interface so that the logic can be
// tested with a recording fake and a second system can get a backend of its own.
// Every call is made on the GUI thread and returns before the caller goes on.
class Desktop {
public:
    Desktop() = default;
    virtual ~Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Cursor position in screen pixels. A failed query gives (0, 0).
    virtual ScreenPoint cursor_pos() = 0;
    // Puts the cursor at (x, y) as real pointer motion. Failures are ignored.
    virtual void set_cursor_pos(int32_t x, int32_t y) = 0;
    // One left button press and release at the cursor position, without movement.
    virtual void left_click() = 0;
    // State of the Enter key in the 16-bit form the capture expects: bit 0x8000 while the key is
    // down now, bit 0x0001 when it was pressed since the previous call. 0 when unknown.
    virtual int16_t enter_key_state() = 0;
    // Hands a web address to the user's default browser. Returns false when it was not opened
    // (not a web address, or no opener could be started); callers ignore the result.
    virtual bool open_url(const std::string& url) = 0;
    // Seconds since local midnight of the day the program started, with the fraction of the
    // second; keeps counting past midnight instead of wrapping.
    virtual double clock_seconds() = 0;
    // One short system sound.
    virtual void beep() = 0;
    // Next number of a uniform pseudo-random sequence in [0, 1). The seed is fixed, so every
    // start of the program yields the same sequence.
    virtual float random_fraction() = 0;
    // Modal message with an OK button only and no icon; returns when the user has closed it.
    virtual void message_box(const std::string& text, const std::string& title) = 0;
    // Modal open-file dialog. `filter` is "description|patterns|description|patterns…" with the
    // first entry in force. Returns the chosen file's full path, or "" when cancelled.
    virtual std::string open_file_dialog(const std::string& filter) = 0;
    // Size of the screen the cursor lives on, in physical pixels.
    virtual ScreenSize screen_size() = 0;
    // Folder that holds the program file, without a trailing separator.
    virtual std::string program_folder() = 0;
};

}  // namespace pelmorand
