#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"

// Xlib's types, named here so that users of this header need no X11 header.
struct _XDisplay;

namespace pelmorand {

// Why this session cannot run the program, as one sentence for the user, or "" when it can.
// `display_name` nullptr means $DISPLAY. Checks for an X display, XTEST and XInput 2.1, and
// tells a Wayland session without X11 apart from a missing display.
struct X11SessionCheck {
    bool display_opened = false;  // an X display answered, so a window could show the problem
    std::string problem;
};
X11SessionCheck check_x11_session(const char* display_name = nullptr);

// The program's own X connection for reading and driving the pointer and watching the Enter
// key. Moves, clicks and reads all go through this one connection and every injection is
// followed by XSync, so a read never sees a position older than the program's last move and
// takes it for the user's movement.
class X11Input {
public:
    // Opens the connection and selects raw key presses on the root window.
    // Throws std::runtime_error with check_x11_session's sentence when that fails.
    explicit X11Input(const char* display_name = nullptr);
    ~X11Input();
    X11Input(const X11Input&) = delete;
    X11Input& operator=(const X11Input&) = delete;

    // Pointer position on the root window of the default screen; (0, 0) when it cannot be read.
    ScreenPoint cursor_pos();
    // Moves the pointer as a real input event (it resets the idle time and reaches programs that
    // read raw input, which a warp does not).
    void set_cursor_pos(int32_t x, int32_t y);
    // Left button press and release where the pointer stands, without motion.
    void left_click();
    // Enter key as the capture reads it: 0x8000 while Return or keypad Enter is down now,
    // 0x0001 when one was pressed since the previous call; both bits give -32767.
    int16_t enter_key_state();
    // Size of the default screen in physical pixels.
    ScreenSize screen_size();

private:
    void drain_events(unsigned long snapshot_serial);
    void refresh_enter_keycodes();
    bool is_enter_keycode(int keycode) const;

    _XDisplay* display_ = nullptr;
    int xi_opcode_ = 0;
    std::vector<int> enter_keycodes_;
    // Presses seen before the key map snapshot of the next query, and after the current one.
    bool pressed_since_query_ = false;
    bool pressed_after_snapshot_ = false;
};

}  // namespace pelmorand
