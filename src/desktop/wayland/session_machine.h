#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/linux/dbus_value.h"
#include "desktop/wayland/dialog_wording.h"
#include "desktop/wayland/grant_store.h"
#include "desktop/wayland/pointer_echo.h"
#include "desktop/wayland/shared_monitor.h"
#include "platform/geometry.h"

namespace pelmorand {

// How the desktop answers one portal session. The session machine hands these to each session
// it opens, bound to that session: an answer of a session it no longer holds changes nothing.
struct PortalAnswers {
    std::function<void(const DBusDict& results)> started;  // Start's results, once granted
    std::function<void(int fd)>
        remote_opened;  // the stream's PipeWire remote; the fd is handed over
    // The desktop refused or ended the session: a sentence for the user, "" when none is needed.
    std::function<void(const std::string& why)> failed;
    // The user declined in the desktop's dialog.
    std::function<void()> declined;
};

// One remote-desktop session of the desktop portal (with a screencast of one monitor).
class PortalConnection {
public:
    virtual ~PortalConnection() = default;
    // Asks for the session; the dialog appears unless `restore_token` still holds a grant.
    virtual void start(const std::string& restore_token) = 0;
    // Asks for the PipeWire remote of the granted session's stream `stream_node`, which the
    // pointer's absolute motion refers to from then on.
    virtual void open_remote(uint32_t stream_node) = 0;
    virtual void move_pointer(LogicalPoint to) = 0;  // in the stream's logical pixels
    virtual void move_pointer_by(double dx, double dy) = 0;
    virtual void click_left() = 0;
    // Closes the session and any request still waiting; nothing is answered afterwards.
    // `at_exit`: the program ends next, so the desktop's confirmation is waited for (briefly).
    virtual void close(bool at_exit) = 0;
};

// How the session's screen stream reports.
struct StreamReports {
    std::function<void(int32_t width, int32_t height)> size;  // the picture's size, once agreed
    // The pointer, in picture pixels: the latest report, when the stream is asked for it.
    std::function<void(int32_t x, int32_t y)> cursor;
    std::function<void()> stopped;                            // the stream ended or failed
};

// The screencast stream that carries the pointer's position.
class PointerStream {
public:
    virtual ~PointerStream() = default;
    // Connects to `node` through the PipeWire remote `fd` (taken over, closed in any case).
    // False with `error` set when that fails at once.
    virtual bool open(int fd, uint32_t node, std::string& error) = 0;
    // Stops the stream; nothing is reported afterwards.
    virtual void close() = 0;
    // Reports the pointer's latest position that came since the previous call (through
    // `cursor`, on the caller's thread); nothing when none came. The session machine asks
    // whenever it needs the position, so no report has to wake the program's own thread.
    virtual void report_latest_cursor() = 0;
};

// The phases of a run's portal session, apart from D-Bus, PipeWire and the toolkit:
//   Idle      no session; begin() asks for one (after telling the user once what the dialog asks)
//   Asking    the portal's requests and the user's dialog are under way
//   Streaming the session is granted; the stream is agreeing on a picture
//   Running   the pointer can be driven and its position is reported
// end() or a failure go back to Idle at once, closing the stream and then the session. Each
// session has a number; answers and reports carry the number of the session they belong to and
// are ignored once it is no longer the current one.
class SessionMachine {
public:
    enum class Phase { Idle, Asking, Streaming, Running };

    static constexpr double kNegotiationSeconds = 10;
    // Mutter answers a move within about 100 ms; reports missing for this long mean the stream
    // died.
    static constexpr double kReportsOverdueSeconds = 5;

    struct Parts {
        unsigned remote_desktop_version = 0;  // 2 and later keep the user's grant
        PortalDesktop desktop = PortalDesktop::Other;  // whose dialog the messages describe
        GrantStore grant{""};
        std::function<void()> tell_first;  // the one-time message before the first dialog
        std::function<std::unique_ptr<PortalConnection>(PortalAnswers)> connect_portal;
        std::function<std::unique_ptr<PointerStream>(StreamReports)> open_stream;
        std::function<double()> now;  // seconds, steady
        // Runs a function once the current event is handled (the toolkit's zero timer).
        std::function<void(std::function<void()>)> later;
        // The shared monitor became known (or changed): the toolkit's screen for it may change.
        std::function<void()> monitor_chosen;
        // The session's course, one line each, for the log (may be empty).
        std::function<void(const std::string&)> log;
    };
    explicit SessionMachine(Parts parts);
    // Closes the stream, then the session, waiting for the desktop's confirmation.
    ~SessionMachine();
    SessionMachine(const SessionMachine&) = delete;
    SessionMachine& operator=(const SessionMachine&) = delete;

    void begin();
    void end();
    // Ends the session with `why` for the user (a monitor went away, say). Nothing when Idle.
    void fail(const std::string& why);
    // The watchdog, every second or so: a stream that agrees on no picture, or whose
    // reports stop, ends the session.
    void tick();

    Phase phase() const { return phase_; }
    bool ready() const { return phase_ == Phase::Running; }
    // Why the desktop ended the session, once; nullopt while nothing failed.
    std::optional<std::string> take_failure();

    // The pointer, as far as the program can tell; within the 16-bit range the run's state holds.
    ScreenPoint position();
    void move_to(ScreenPoint to);
    void left_click();
    // The user pointed at `at` by other means (the capture overlay).
    void pointed(ScreenPoint at) { echo_.pointed(at); }
    // The monitor the current or last session shared; nullopt before any.
    const std::optional<SharedMonitor>& monitor() const { return monitor_; }

    // Destroys the objects of sessions already ended (not from inside their own reports).
    void collect_ended();

private:
    bool current(uint64_t number) const { return number == number_ && phase_ != Phase::Idle; }
    void ask(uint64_t number);
    void keep_grant(const std::string& token);
    void started(uint64_t number, const DBusDict& results);
    void remote_opened(uint64_t number, int fd);
    void stream_size(uint64_t number, int32_t width, int32_t height);
    void cursor_reported(uint64_t number, int32_t x, int32_t y);
    // Takes the stream's latest pointer report, if one came, before the position is used.
    void take_cursor_report();
    void shut_down();

    Parts parts_;
    Phase phase_ = Phase::Idle;
    uint64_t number_ = 0;
    std::unique_ptr<PortalConnection> portal_;
    std::unique_ptr<PointerStream> stream_;
    uint32_t stream_node_ = 0;
    std::vector<std::unique_ptr<PointerStream>> ended_streams_;
    std::vector<std::unique_ptr<PortalConnection>> ended_portals_;
    bool collection_queued_ = false;
    std::optional<SharedMonitor> monitor_;
    PointerEcho echo_;
    // Where the program last sent the pointer in this session, while nothing else moved it.
    std::optional<ScreenPoint> last_sent_;
    std::optional<std::string> failure_;
    double negotiation_deadline_ = 0;
};

}  // namespace pelmorand
