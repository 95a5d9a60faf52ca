#include "tests/e2e/support/x_display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "tests/e2e/support/wait.h"

namespace pelmorand::e2e {
namespace {

Display* open_display(const std::string& name) {
    if (name.empty()) {
        throw std::runtime_error(kNoTestDisplay);
    }
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) {
        throw std::runtime_error("cannot open the test display " + name);
    }
    return display;
}

KeyCode keycode_of(Display* display, unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) {
        throw std::runtime_error("the test display's keyboard has no key for keysym " +
                                 std::to_string(keysym));
    }
    return code;
}

// The connections whose errors about vanished windows are ignored at the moment, innermost
// last; how many such errors were ignored; and the handler that gets every other error.
std::vector<Display*> g_guarded_displays;
unsigned long g_ignored_errors = 0;
XErrorHandler g_previous_handler = nullptr;

int ignore_vanished_windows(Display* display, XErrorEvent* error) {
    const bool guarded = std::find(g_guarded_displays.begin(), g_guarded_displays.end(), display) !=
                         g_guarded_displays.end();
    if (guarded && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        ++g_ignored_errors;
        return 0;
    }
    return g_previous_handler != nullptr ? g_previous_handler(display, error) : 0;
}

}  // namespace

bool ignoring_vanished_windows(_XDisplay* display, const std::function<void()>& look) {
    XSync(display, False);  // earlier requests' errors still go to the handler in place
    const unsigned long ignored_before = g_ignored_errors;
    // Xlib's error handler is one for the whole process: the outermost call installs it.
    if (g_guarded_displays.empty()) {
        g_previous_handler = XSetErrorHandler(ignore_vanished_windows);
    }
    g_guarded_displays.push_back(display);
    const auto restore = [&] {
        XSync(display, False);  // the answers to `look`'s requests arrive while it is guarded
        g_guarded_displays.pop_back();
        if (g_guarded_displays.empty()) {
            XSetErrorHandler(g_previous_handler);
        }
    };
    try {
        look();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return g_ignored_errors == ignored_before;
}

const char* const kNoTestDisplay =
    "end-to-end tests run on a private X server: start them with "
    "scripts/with-x-session.sh ctest -L e2e (PELMORAND_E2E_DISPLAY is not set)";

std::string test_display_name() {
    const char* name = std::getenv("PELMORAND_E2E_DISPLAY");
    return name != nullptr ? name : "";
}

// ---- XDisplay ----

XDisplay::XDisplay(const std::string& name) : display_(open_display(name)) {
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    has_xtest_ = XTestQueryExtension(display_, &event_base, &error_base, &major, &minor);
}

void XDisplay::need_xtest() const {
    if (!has_xtest_) {
        throw std::runtime_error("this display has no XTEST extension to play the user with");
    }
}

XDisplay::~XDisplay() {
    XCloseDisplay(display_);
}

XWindow XDisplay::root() const {
    return DefaultRootWindow(display_);
}

Point XDisplay::screen_size() const {
    const int screen = DefaultScreen(display_);
    return {DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

Point XDisplay::pointer() {
    Window root_return = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int win_x = 0;
    int win_y = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, root(), &root_return, &child, &root_x, &root_y, &win_x, &win_y, &mask);
    return {root_x, root_y};
}

void XDisplay::move_pointer(int x, int y) {
    need_xtest();
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void XDisplay::warp_pointer(int x, int y) {
    XWarpPointer(display_, None, root(), 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

void XDisplay::press_button(unsigned button) {
    need_xtest();
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
}

void XDisplay::release_button(unsigned button) {
    need_xtest();
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

void XDisplay::click(unsigned button) {
    press_button(button);
    release_button(button);
}

void XDisplay::press_key(unsigned long keysym) {
    need_xtest();
    XTestFakeKeyEvent(display_, keycode_of(display_, keysym), True, CurrentTime);
    XSync(display_, False);
}

void XDisplay::release_key(unsigned long keysym) {
    need_xtest();
    XTestFakeKeyEvent(display_, keycode_of(display_, keysym), False, CurrentTime);
    XSync(display_, False);
}

void XDisplay::close_window(XWindow window) {
    // The window may have closed already: then there is nothing left to ask.
    ignoring_vanished_windows(display_, [&] { send_close(window); });
}

void XDisplay::send_close(XWindow window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
}

bool XDisplay::has_focus(XWindow window) {
    if (window == 0) {
        return false;
    }
    Window focus = 0;
    int revert_to = 0;
    XGetInputFocus(display_, &focus, &revert_to);
    bool inside = false;
    // The focus window may vanish while its ancestors are looked up: then it is not inside.
    ignoring_vanished_windows(display_, [&] {
        for (Window w = focus; w != None && w != PointerRoot;) {
            if (w == window) {
                inside = true;
                return;
            }
            Window root_return = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display_, w, &root_return, &parent, &children, &count)) {
                return;
            }
            if (children != nullptr) {
                XFree(children);
            }
            w = parent == root_return ? None : parent;
        }
    });
    return inside;
}

unsigned long XDisplay::idle_ms() {
    int event_base = 0;
    int error_base = 0;
    if (!XScreenSaverQueryExtension(display_, &event_base, &error_base)) {
        throw std::runtime_error("the test display has no MIT-SCREEN-SAVER extension");
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(display_, root(), info);
    const unsigned long idle = info->idle;
    XFree(info);
    return idle;
}

std::optional<std::string> XDisplay::property_text(XWindow window, const char* name) {
    const Atom atom = XInternAtom(display_, name, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, atom, 0, 4096, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (format == 8) {
        text = std::string(reinterpret_cast<const char*>(data), count);
    }
    XFree(data);
    return text;
}

std::vector<long> XDisplay::property_longs(XWindow window, const char* name) {
    const Atom atom = XInternAtom(display_, name, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display_, window, atom, 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr) {
        return values;
    }
    if (format == 32) {  // Xlib hands 32-bit items over as longs
        const auto* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    XFree(data);
    return values;
}

XWindow XDisplay::find_window_below(XWindow parent, const std::string& title, int depth) {
    Window root_return = 0;
    Window parent_return = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (depth > 4 ||
        !XQueryTree(display_, parent, &root_return, &parent_return, &children, &count)) {
        return 0;
    }
    std::vector<Window> windows(children, children + count);
    if (children != nullptr) {
        XFree(children);
    }
    XWindow found = 0;
    for (const Window w : windows) {
        const bool named =
            property_text(w, "_NET_WM_NAME") == title || property_text(w, "WM_NAME") == title;
        if (named && !property_longs(w, "WM_STATE").empty()) {
            return w;  // a managed client: the one the user sees
        }
        if (named && found == 0) {
            found = w;
        }
        const XWindow below = find_window_below(w, title, depth + 1);
        if (below != 0 && !property_longs(below, "WM_STATE").empty()) {
            return below;
        }
        if (below != 0 && found == 0) {
            found = below;
        }
    }
    return found;
}

XWindow XDisplay::find_window(const std::string& title) {
    // Windows come and go while the tree is searched: one that vanishes is simply not found.
    XWindow found = 0;
    ignoring_vanished_windows(display_, [&] { found = find_window_below(root(), title, 0); });
    return found;
}

WindowInfo XDisplay::window_info(XWindow window) {
    WindowInfo info;
    if (window == 0) {
        return info;
    }
    // The window may be destroyed between the calls: then it is gone, whatever was read before.
    if (!ignoring_vanished_windows(display_, [&] { read_window_info(window, info); })) {
        return WindowInfo{};
    }
    return info;
}

void XDisplay::read_window_info(XWindow window, WindowInfo& info) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes)) {
        info.exists = true;
        info.viewable = attributes.map_state == IsViewable;
        info.width = attributes.width;
        info.height = attributes.height;
        Window child = 0;
        XTranslateCoordinates(display_, window, root(), 0, 0, &info.x, &info.y, &child);
        const std::vector<long> wm_state = property_longs(window, "WM_STATE");
        if (!wm_state.empty()) {
            info.wm_state = wm_state[0];
        }
        const auto atom = [&](const char* name) {
            return static_cast<long>(XInternAtom(display_, name, False));
        };
        const std::vector<long> net_state = property_longs(window, "_NET_WM_STATE");
        const auto has = [&](const char* name) {
            return std::find(net_state.begin(), net_state.end(), atom(name)) != net_state.end();
        };
        info.net_hidden = has("_NET_WM_STATE_HIDDEN");
        info.net_maximized =
            has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
        const std::vector<long> extents = property_longs(window, "_NET_FRAME_EXTENTS");
        if (extents.size() == 4) {
            info.frame_left = extents[0];
            info.frame_right = extents[1];
            info.frame_top = extents[2];
            info.frame_bottom = extents[3];
        }
    }
}

namespace {

// Hands every event that has arrived on `display` to `take`, after a round trip, so that what
// the server sent this connection before the call is among them.
void drain_events(Display* display, const std::function<void(XEvent&)>& take) {
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        take(event);
    }
}

}  // namespace

// ---- BellCounter ----

BellCounter::BellCounter(const std::string& display_name) : display_(open_display(display_name)) {
    int opcode = 0;
    int error_base = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display_, &opcode, &xkb_event_base_, &error_base, &major, &minor)) {
        XCloseDisplay(display_);
        throw std::runtime_error("the test display has no XKEYBOARD extension");
    }
    XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display_, False);
}

BellCounter::~BellCounter() {
    XCloseDisplay(display_);
}

int BellCounter::count() {
    drain_events(display_, [&](XEvent& event) {
        if (event.type == xkb_event_base_ &&
            reinterpret_cast<XkbEvent*>(&event)->any.xkb_type == XkbBellNotify) {
            ++bells_;
        }
    });
    return bells_;
}

// ---- RawMotionCounter ----

RawMotionCounter::RawMotionCounter(const std::string& display_name)
    : display_(open_display(display_name)) {
    int event_base = 0;
    int error_base = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display_, "XInputExtension", &xi_opcode_, &event_base, &error_base) ||
        XIQueryVersion(display_, &major, &minor) != Success) {
        XCloseDisplay(display_);
        throw std::runtime_error("the test display has no XInput 2");
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    XSync(display_, False);
}

RawMotionCounter::~RawMotionCounter() {
    XCloseDisplay(display_);
}

int RawMotionCounter::count() {
    drain_events(display_, [&](XEvent& event) {
        if (event.type == GenericEvent && event.xcookie.extension == xi_opcode_ &&
            event.xcookie.evtype == XI_RawMotion) {
            ++motions_;
        }
    });
    return motions_;
}

// ---- TargetWindow ----

TargetWindow::TargetWindow(int x, int y, int width, int height, const std::string& display_name)
    : display_(open_display(display_name)), x_(x), y_(y), width_(width), height_(height) {
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display_, screen);
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    window_ =
        XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display_, window_);
    XSync(display_, False);
    bool mapped = false;
    wait_until([&] {
        XEvent event;
        while (XCheckTypedWindowEvent(display_, window_, MapNotify, &event)) {
            mapped = true;
        }
        return mapped;
    });
    if (!mapped) {
        XCloseDisplay(display_);
        throw std::runtime_error("the target window was not mapped");
    }
}

TargetWindow::~TargetWindow() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

void TargetWindow::read_events() {
    drain_events(display_, [&](XEvent& event) {
        if (event.type == ButtonPress || event.type == ButtonRelease) {
            events_.push_back({event.type == ButtonPress,
                               event.xbutton.button,
                               {event.xbutton.x_root, event.xbutton.y_root}});
        }
    });
}

const std::vector<TargetWindow::ButtonEvent>& TargetWindow::events() {
    read_events();
    return events_;
}

}  // namespace pelmorand::e2e
