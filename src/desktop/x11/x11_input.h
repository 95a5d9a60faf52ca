#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/enter_key.h"
#include "platform/geometry.h"
#include "platform/pointer.h"
#include "platform/screen.h"
#include "desktop/x11/x11_log.h"

// Xlib's types, named here so that users of this header need no X11 header.
struct _XDisplay;

namespace pelmorand {

// Why this session cannot run the program, as one sentence for the user, or "" when it can.
// `display_name` nullptr means $DISPLAY. Checks for an X display, XTEST and XInput 2.1, and
// tells a Wayland session without X11 apart from a missing display.
// A checked connection stays open for the program's own use (X11Input), which saves opening and
// checking a second one at start.
struct X11DisplayCloser {
    void operator()(_XDisplay* display) const;
};
using X11Connection = std::unique_ptr<_XDisplay, X11DisplayCloser>;
struct X11SessionCheck {
    bool display_opened = false;  // an X display answered, so a window could show the problem
    std::string problem;
    X11Connection connection;  // the display, open and usable; empty when there is a problem
};
X11SessionCheck check_x11_session(const char* display_name = nullptr);

// The program's own X connection for reading and driving the pointer and watching the Enter
// key. Moves, clicks and reads all go through this one connection, whose requests the server
// handles in order, so a read never sees a position older than the program's last move and takes
// it for the user's movement. An injection is sent at once without waiting for the server; its
// outcome comes with the next round trip (the next pointer query). Every XTest and XInput call is
// checked; a failure is one line under pelmorand.x11, and an X error on this connection never
// ends the program. When the display goes away the program ends at once with one line on stderr.
class X11Input final : public Pointer, public EnterKey, public Screen {
public:
    // Opens the connection and selects raw key presses on the root window.
    // Throws std::runtime_error with check_x11_session's sentence when that fails.
    explicit X11Input(const char* display_name = nullptr);
    // Takes over the connection check_x11_session() found usable; an empty one is opened anew.
    explicit X11Input(X11Connection checked);
    ~X11Input() override;

    // Pointer position on the root window of the default screen; (0, 0) when it cannot be read.
    ScreenPoint position() override;
    // Moves the pointer as a real input event (it resets the idle time and reaches programs that
    // read raw input, which a warp does not).
    void move_to(ScreenPoint to) override;
    // Left button press and release where the pointer stands, without motion.
    void left_click() override;
    // Return or keypad Enter: down now (the key map), and pressed since the previous read
    // (counted from raw key presses, which carry no auto-repeat).
    EnterKeyState read() override;
    // The primary monitor in physical pixels (see x11_primary_monitor).
    ScreenRect primary_monitor() override;

private:
    // Opens the display and checks it; throws with the sentence for the user when it is unusable.
    void open_checked(const char* display_name);
    // Selects what the program watches on its connection (raw key presses) and reads the keys.
    void start_watching();
    // Reads every event that has arrived, so the queue never grows while the key is not polled.
    // `snapshot_serial` 0: every press counts for the next query.
    void drain_events(unsigned long snapshot_serial);
    // The same for the events Xlib has already read from the connection, without a system call:
    // enough where a round trip follows at every tick.
    void drain_read_events();
    // `how`: XEventsQueued's mode.
    void drain_events(unsigned long snapshot_serial, int how);
    void refresh_enter_keycodes();
    bool is_enter_keycode(int keycode) const;

    // An XTest injection sent and not yet answered: its requests' serials [first, end).
    struct Injection {
        enum class Kind { Motion, Click } kind;
        unsigned long first_serial = 0;
        unsigned long end_serial = 0;
        bool sent = false;  // Xlib took the requests
        ScreenPoint to;     // Motion: where to
    };
    static constexpr std::size_t kMostUnsettled = 8;
    // Flushes the injection's requests and remembers it until the server has answered.
    void injected(const Injection& injection);
    // Logs the outcome of every injection the server has answered by now (a round trip since).
    void settle_injections();

    _XDisplay* display_ = nullptr;
    int xi_opcode_ = 0;
    std::vector<int> enter_keycodes_;
    // Presses seen before the key map snapshot of the next query, and after the current one.
    bool pressed_since_query_ = false;
    bool pressed_after_snapshot_ = false;
    RepeatedCallLog pointer_read_log_;
    RepeatedCallLog motion_log_;
    RepeatedCallLog click_log_;
    std::vector<Injection> unsettled_;  // oldest first
};

}  // namespace pelmorand
