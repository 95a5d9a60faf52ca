#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct _XDisplay;

namespace pelmorand::e2e {

using XWindow = unsigned long;  // Xlib's Window, without pulling Xlib's macros into every test

// The private test display: PELMORAND_E2E_DISPLAY, set by scripts/with-x-session.sh. Empty
// when the tests run outside such a session; they then fail with a hint instead of driving the
// pointer of someone's real desktop.
std::string test_display_name();
// The sentence a test fails with when test_display_name() is empty.
extern const char* const kNoTestDisplay;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "(" << p.x << "," << p.y << ")";
}

// State of a top-level client window as the window manager and the server report it.
struct WindowInfo {
    bool exists = false;
    long wm_state = -1;          // WM_STATE: 1 normal, 3 iconic, 0 withdrawn, -1 none yet
    bool net_hidden = false;     // _NET_WM_STATE_HIDDEN
    bool net_maximized = false;  // both _NET_WM_STATE_MAXIMIZED_VERT and _HORZ
    bool viewable = false;       // mapped and all its ancestors mapped
    int x = 0;                   // client area on the root window
    int y = 0;
    int width = 0;
    int height = 0;
    // _NET_FRAME_EXTENTS: the frame the window manager draws around the client area.
    long frame_left = 0, frame_right = 0, frame_top = 0, frame_bottom = 0;

    bool minimised() const { return wm_state == 3 || net_hidden; }
    bool shown_normal() const { return exists && wm_state == 1 && !net_hidden && viewable; }
};

// One connection to the test display that reads what the desktop shows and plays the user with
// XTest. Every injection is followed by XSync, so the server has handled it on return. A display
// without XTEST can still be read; injecting there throws.
class XDisplay {
public:
    explicit XDisplay(const std::string& name = test_display_name());
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    _XDisplay* raw() const { return display_; }
    XWindow root() const;
    Point screen_size() const;

    Point pointer();
    void move_pointer(int x, int y);  // XTest motion: real input
    void warp_pointer(int x, int y);  // XWarpPointer: no input event
    void press_button(unsigned button);
    void release_button(unsigned button);
    void click(unsigned button = 1);
    void press_key(unsigned long keysym);
    void release_key(unsigned long keysym);

    // Asks the window to close as its frame's close box does (WM_DELETE_WINDOW).
    void close_window(XWindow window);
    // Whether the keyboard focus is on `window` or on a window inside it.
    bool has_focus(XWindow window);

    // Milliseconds since the last input event (MIT-SCREEN-SAVER).
    unsigned long idle_ms();

    // The top-level client window whose WM_NAME or _NET_WM_NAME is `title`, or 0.
    XWindow find_window(const std::string& title);
    WindowInfo window_info(XWindow window);
    WindowInfo window_info(const std::string& title) { return window_info(find_window(title)); }

private:
    void send_close(XWindow window);
    void read_window_info(XWindow window, WindowInfo& info);
    std::optional<std::string> property_text(XWindow window, const char* name);
    std::vector<long> property_longs(XWindow window, const char* name);
    XWindow find_window_below(XWindow parent, const std::string& title, int depth);

    void need_xtest() const;

    _XDisplay* display_ = nullptr;
    bool has_xtest_ = false;
};

// Runs `look`, which reads or addresses windows of other clients on `display`, and ignores the
// errors of the windows among them that vanish meanwhile (BadWindow, BadDrawable): the program
// opens and closes windows at any time, and Xlib's default handler would end the test program at
// once, without its clean-up. Every other error goes to the handler in place. Returns false when
// an error was ignored, that is when a window `look` asked about had gone.
bool ignoring_vanished_windows(_XDisplay* display, const std::function<void()>& look);

// Counts X bell notifications (XKB BellNotify) on a connection of its own, from construction on.
class BellCounter {
public:
    explicit BellCounter(const std::string& display_name = test_display_name());
    ~BellCounter();
    BellCounter(const BellCounter&) = delete;
    BellCounter& operator=(const BellCounter&) = delete;

    int count();  // reads every notification that has arrived

private:
    _XDisplay* display_ = nullptr;
    int xkb_event_base_ = 0;
    int bells_ = 0;
};

// Counts raw pointer motion events (XInput 2 XI_RawMotion on the root window), the input that
// programs reading raw devices see: real and XTest motion make them, a warp does not.
class RawMotionCounter {
public:
    explicit RawMotionCounter(const std::string& display_name = test_display_name());
    ~RawMotionCounter();
    RawMotionCounter(const RawMotionCounter&) = delete;
    RawMotionCounter& operator=(const RawMotionCounter&) = delete;

    int count();  // reads every event that has arrived

private:
    _XDisplay* display_ = nullptr;
    int xi_opcode_ = 0;
    int motions_ = 0;
};

// A small window at a fixed place on top of everything (override-redirect: the window manager
// neither moves nor decorates it) that records the button events it receives.
class TargetWindow {
public:
    struct ButtonEvent {
        bool press = false;
        unsigned button = 0;
        Point root;  // pointer position on the root window
        bool operator==(const ButtonEvent&) const = default;
    };

    TargetWindow(int x, int y, int width, int height,
                 const std::string& display_name = test_display_name());
    ~TargetWindow();
    TargetWindow(const TargetWindow&) = delete;
    TargetWindow& operator=(const TargetWindow&) = delete;

    const std::vector<ButtonEvent>& events();  // reads every event that has arrived
    Point centre() const { return {x_ + width_ / 2, y_ + height_ / 2}; }

private:
    void read_events();

    _XDisplay* display_ = nullptr;
    XWindow window_ = 0;
    int x_, y_, width_, height_;
    std::vector<ButtonEvent> events_;
};
inline std::ostream& operator<<(std::ostream& out, const TargetWindow::ButtonEvent& e) {
    return out << (e.press ? "press " : "release ") << e.button << " at " << e.root;
}

}  // namespace pelmorand::e2e
