#include "desktop/x11/x11_input.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "desktop/x11/x11_log.h"
#include "desktop/x11/x11_monitors.h"

namespace pelmorand {
namespace {

constexpr int kXiMajor = 2;
constexpr int kXiMinorNeeded = 1;  // raw events reach every client from 2.1 on, grabs or not
constexpr int kXiMinorAsked = 2;

bool set_and_nonempty(const char* value) {
    return value != nullptr && value[0] != '\0';
}

std::string quoted_display(const char* display_name) {
    return std::string("\"") + (display_name != nullptr ? display_name : "") + "\"";
}

// The XInput version the server agrees to, or {0, 0} without the extension.
std::pair<int, int> xinput_version(Display* display, int* opcode) {
    int event_base = 0;
    int error_base = 0;
    int op = 0;
    if (!XQueryExtension(display, "XInputExtension", &op, &event_base, &error_base)) {
        return {0, 0};
    }
    int major = kXiMajor;
    int minor = kXiMinorAsked;
    if (XIQueryVersion(display, &major, &minor) != Success) {
        return {0, 0};
    }
    if (opcode != nullptr) {
        *opcode = op;
    }
    return {major, minor};
}

bool xinput_is_enough(std::pair<int, int> version) {
    return version.first > kXiMajor ||
           (version.first == kXiMajor && version.second >= kXiMinorNeeded);
}

// X errors on the program's own connections are recorded for the call that caused them (and
// logged there) instead of ending the program, as Xlib's default handler would. Errors on other
// connections (the toolkit's) go to the handler that was installed before.
constexpr std::size_t kRecordedErrors = 16;  // errors between two round trips; older ones go
std::mutex own_displays_mutex;
std::map<Display*, std::vector<XErrorEvent>> own_display_errors;  // not yet taken, oldest first
XErrorHandler previous_error_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
    {
        const std::lock_guard<std::mutex> lock(own_displays_mutex);
        const auto own = own_display_errors.find(display);
        if (own != own_display_errors.end()) {
            std::vector<XErrorEvent>& errors = own->second;
            if (errors.size() == kRecordedErrors) {
                errors.erase(errors.begin());
            }
            errors.push_back(*error);
            return 0;
        }
    }
    return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

// The display went away (the session ended, the server was killed). Nothing can be shown any
// more and every further call would fail, so the program ends at once with one line, without
// running destructors that would talk to the dead connection. Process-wide: it also serves the
// toolkit's Xlib connection.
int on_x_io_error(Display*) {
    static constexpr char kLine[] =
        "pelmorand: the connection to the X display was lost (the session ended?); exiting.\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(1);
}

void register_own_display(Display* display) {
    const std::lock_guard<std::mutex> lock(own_displays_mutex);
    own_display_errors[display].clear();
    const XErrorHandler installed = XSetErrorHandler(on_x_error);
    if (installed != on_x_error) {
        previous_error_handler = installed;
    }
    XSetIOErrorHandler(on_x_io_error);
}

void forget_own_display(Display* display) {
    const std::lock_guard<std::mutex> lock(own_displays_mutex);
    own_display_errors.erase(display);
}

// The errors the server has sent on `display` since the last call, oldest first.
std::vector<XErrorEvent> take_errors(Display* display) {
    const std::lock_guard<std::mutex> lock(own_displays_mutex);
    const auto own = own_display_errors.find(display);
    return own != own_display_errors.end() ? std::exchange(own->second, {})
                                           : std::vector<XErrorEvent>{};
}

// An error as a short text: "BadValue (request 132.2)".
std::string error_text(Display* display, const XErrorEvent& error) {
    char name[80] = {};
    XGetErrorText(display, error.error_code, name, sizeof name);
    return std::string(name) + " (request " + std::to_string(error.request_code) + "." +
           std::to_string(error.minor_code) + ")";
}

// Waits until the server has handled every request sent so far; "" when none of them failed,
// else the first error as a short text.
std::string sync_and_take_error(Display* display) {
    XSync(display, False);
    const std::vector<XErrorEvent> errors = take_errors(display);
    return errors.empty() ? "" : error_text(display, errors.front());
}

// The problem with an opened display, or "".
std::string display_problem(Display* display, const std::string& name) {
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        return "The X server on display " + name +
               " lacks the XTEST extension, which is needed to move the mouse and to click.";
    }
    const auto version = xinput_version(display, nullptr);
    if (!xinput_is_enough(version)) {
        return "The X server on display " + name +
               " lacks XInput 2.1 or later, which is needed to watch the Enter key.";
    }
    return "";
}

}  // namespace

X11SessionCheck check_x11_session(const char* display_name) {
    X11SessionCheck check;
    const char* name = display_name != nullptr ? display_name : std::getenv("DISPLAY");
    if (!set_and_nonempty(name)) {
        if (set_and_nonempty(std::getenv("WAYLAND_DISPLAY"))) {
            check.problem =
                "This is a Wayland session without X11. Wayland lets no program read or move the "
                "mouse pointer, so this program needs an X11 session (Xorg).";
        } else {
            check.problem =
                "No desktop display was found (neither DISPLAY nor WAYLAND_DISPLAY is set). "
                "Start Pelmorand inside a desktop session (X11, GNOME or KDE Plasma): from its "
                "application menu or from a terminal of that session.";
        }
        return check;
    }
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        check.problem = "Cannot connect to the X display " + quoted_display(name) + ".";
        return check;
    }
    check.display_opened = true;
    check.problem = display_problem(display, quoted_display(name));
    if (check.problem.empty()) {
        check.connection.reset(display);
    } else {
        XCloseDisplay(display);
    }
    return check;
}

void X11DisplayCloser::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

X11Input::X11Input(X11Connection checked) {
    if (!checked) {
        open_checked(nullptr);
    } else {
        display_ = checked.release();
    }
    start_watching();
}

X11Input::X11Input(const char* display_name) {
    open_checked(display_name);
    start_watching();
}

void X11Input::open_checked(const char* display_name) {
    // One connection, checked where it is opened: a second one only to check would cost the
    // start-up a connection's set-up and its round trips.
    display_ = XOpenDisplay(display_name);
    if (display_ == nullptr) {
        const X11SessionCheck check = check_x11_session(display_name);
        throw std::runtime_error(!check.problem.empty()
                                     ? check.problem
                                     : "Cannot connect to the X display " +
                                           quoted_display(display_name) + ".");
    }
    const char* name = display_name != nullptr ? display_name : std::getenv("DISPLAY");
    if (const std::string problem = display_problem(display_, quoted_display(name));
        !problem.empty()) {
        XCloseDisplay(display_);
        display_ = nullptr;
        throw std::runtime_error(problem);
    }
}

void X11Input::start_watching() {
    register_own_display(display_);
    xinput_version(display_, &xi_opcode_);
    refresh_enter_keycodes();

    // Raw key presses of the master keyboards, seen without a grab: the key still reaches the
    // focused window. Raw events carry no auto-repeat, so holding Enter counts once.
    unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask_bits, XI_RawKeyPress);
    XIEventMask mask{};
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(mask_bits);
    mask.mask = mask_bits;
    const Status selected = XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    const std::string error = sync_and_take_error(display_);
    if (selected != Success || !error.empty()) {
        // The capture then never sees a press; everything else still works.
        log_x11_failure("XISelectEvents for raw key presses failed" +
                        (error.empty() ? std::string() : ": " + error) +
                        "; the Enter key cannot be watched");
    }
}

X11Input::~X11Input() {
    if (display_ != nullptr) {
        if (!unsettled_.empty()) {
            XSync(display_, False);
            settle_injections();
        }
        XCloseDisplay(display_);
        forget_own_display(display_);
    }
}

ScreenPoint X11Input::position() {
    drain_read_events();
    Window root = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int window_x = 0;
    int window_y = 0;
    unsigned int buttons = 0;
    const bool on_this_screen = XQueryPointer(display_, DefaultRootWindow(display_), &root, &child,
                                              &root_x, &root_y, &window_x, &window_y, &buttons);
    settle_injections();  // the query was a round trip: every earlier request has its answer
    if (!pointer_read_log_.report_with(on_this_screen, [] {
            return std::string("XQueryPointer: the pointer is on another screen; reading (0, 0)");
        })) {
        return {};
    }
    return {root_x, root_y};
}

void X11Input::move_to(ScreenPoint to) {
    drain_read_events();
    // The protocol carries 16-bit coordinates: a farther point would wrap around to some place
    // on the screen, so it goes to the nearest end of the range and the server stops it at the
    // screen's edge.
    const auto to_protocol = [](int32_t v) { return std::clamp<int32_t>(v, -32768, 32767); };
    const unsigned long first = NextRequest(display_);
    const int sent = XTestFakeMotionEvent(display_, DefaultScreen(display_), to_protocol(to.x),
                                          to_protocol(to.y), CurrentTime);
    injected(Injection{Injection::Kind::Motion, first, NextRequest(display_), sent != 0, to});
}

void X11Input::left_click() {
    drain_read_events();
    const unsigned long first = NextRequest(display_);
    const int pressed = XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    const int released = XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    injected(Injection{Injection::Kind::Click, first, NextRequest(display_),
                       pressed != 0 && released != 0, {}});
}

void X11Input::injected(const Injection& injection) {
    // Sent now, answered at the next round trip (the next tick's pointer query): the server
    // handles one connection's requests in order, so that query already sees this move. Waiting
    // for the server here would cost every tick a second round trip.
    XFlush(display_);
    unsettled_.push_back(injection);
    if (unsettled_.size() >= kMostUnsettled) {
        // Nothing has read the pointer for a while (clicks without moves): settle them now.
        XSync(display_, False);
        settle_injections();
    }
}

void X11Input::settle_injections() {
    if (unsettled_.empty()) {
        return;
    }
    const std::vector<XErrorEvent> errors = take_errors(display_);
    const unsigned long answered = LastKnownRequestProcessed(display_);
    std::size_t settled = 0;
    for (const Injection& injection : unsettled_) {
        if (injection.end_serial - 1 > answered) {
            break;  // sent after the last round trip's request
        }
        const auto error = std::find_if(errors.begin(), errors.end(), [&](const XErrorEvent& e) {
            return e.serial >= injection.first_serial && e.serial < injection.end_serial;
        });
        const bool ok = injection.sent && error == errors.end();
        const auto because = [&] {
            return error == errors.end() ? std::string() : ": " + error_text(display_, *error);
        };
        if (injection.kind == Injection::Kind::Motion) {
            motion_log_.report_with(ok, [&] {
                return "XTestFakeMotionEvent to (" + std::to_string(injection.to.x) + ", " +
                       std::to_string(injection.to.y) + ") failed" + because();
            });
        } else {
            click_log_.report_with(ok, [&] {
                return "XTestFakeButtonEvent for a left click failed" + because();
            });
        }
        ++settled;
    }
    unsettled_.erase(unsettled_.begin(), unsettled_.begin() + static_cast<std::ptrdiff_t>(settled));
}

EnterKeyState X11Input::read() {
    drain_events(0);
    // Presses that the server handles after the key map snapshot belong to the next query, so
    // the two facts describe the same moment (a press seen as "since" but not yet as "down"
    // would otherwise be reported as pressed-but-up and then as down-but-not-pressed, and never
    // as a press).
    const unsigned long snapshot_serial = NextRequest(display_);
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    drain_events(snapshot_serial);

    const bool down_now = std::any_of(enter_keycodes_.begin(), enter_keycodes_.end(), [&](int kc) {
        return (static_cast<unsigned char>(keys[kc / 8]) & (1U << (kc % 8))) != 0;
    });
    const EnterKeyState state{down_now, pressed_since_query_};
    pressed_since_query_ = pressed_after_snapshot_;
    pressed_after_snapshot_ = false;
    return state;
}

ScreenRect X11Input::primary_monitor() {
    return x11_primary_monitor(display_);
}

void X11Input::drain_events(unsigned long snapshot_serial) {
    drain_events(snapshot_serial, QueuedAfterReading);
}

void X11Input::drain_read_events() {
    // The tick's own round trips (the pointer query, the sync after a move) read whatever the
    // server sent meanwhile into Xlib's queue; emptying that queue needs no system call.
    drain_events(0, QueuedAlready);
}

void X11Input::drain_events(unsigned long snapshot_serial, int how) {
    while (XEventsQueued(display_, how) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            refresh_enter_keycodes();
            continue;
        }
        if (event.type != GenericEvent || event.xcookie.extension != xi_opcode_) {
            continue;
        }
        if (!XGetEventData(display_, &event.xcookie)) {
            log_x11_failure("XGetEventData failed for an XInput event; a key press may be missed");
            continue;
        }
        if (event.xcookie.evtype == XI_RawKeyPress) {
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            if (is_enter_keycode(raw->detail)) {
                if (snapshot_serial != 0 && event.xcookie.serial >= snapshot_serial) {
                    pressed_after_snapshot_ = true;
                } else {
                    pressed_since_query_ = true;
                }
            }
        }
        XFreeEventData(display_, &event.xcookie);
    }
}

void X11Input::refresh_enter_keycodes() {
    enter_keycodes_.clear();
    int min_keycode = 0;
    int max_keycode = 0;
    XDisplayKeycodes(display_, &min_keycode, &max_keycode);
    int per_keycode = 0;
    KeySym* syms = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_keycode),
                                       max_keycode - min_keycode + 1, &per_keycode);
    if (syms == nullptr) {
        return;
    }
    for (int kc = min_keycode; kc <= max_keycode; ++kc) {
        const KeySym* first = syms + static_cast<ptrdiff_t>(kc - min_keycode) * per_keycode;
        if (std::any_of(first, first + per_keycode,
                        [](KeySym s) { return s == XK_Return || s == XK_KP_Enter; })) {
            enter_keycodes_.push_back(kc);
        }
    }
    XFree(syms);
}

bool X11Input::is_enter_keycode(int keycode) const {
    return std::find(enter_keycodes_.begin(), enter_keycodes_.end(), keycode) !=
           enter_keycodes_.end();
}

}  // namespace pelmorand
