#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/enter_key.h"
#include "platform/pointer.h"
#include "platform/run_session.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "desktop/wayland/pointer_echo.h"
#include "desktop/wayland/shared_monitor.h"

struct ca_context;

namespace pelmorand {

class CursorStream;
class IdleNotify;
class PortalSession;

// The pointer, the Enter key, the monitor and the run's session on a Wayland desktop, through
// the desktop portals: a run opens a remote-desktop session with a screencast of one monitor;
// moves and clicks go through the portal, the pointer's position comes back as the stream's
// cursor metadata, and the session's idle time comes from Mutter's idle monitor. There is no
// global Enter key: a capture is made on the pointing overlay, which hands its point over here.
class WaylandInput final : public QObject,
                           public Pointer,
                           public EnterKey,
                           public Screen,
                           public RunSession {
public:
    // `grant_file`: where the portal's restore token is kept (and whether the user has been told
    // once what the portal's dialog asks). `tell_first`: shows that one-time message.
    // `idle_notify`: the idle time from ext-idle-notify-v1; nullptr asks Mutter's idle monitor.
    WaylandInput(unsigned remote_desktop_version, std::string grant_file,
                 std::function<void()> tell_first, std::unique_ptr<IdleNotify> idle_notify);
    ~WaylandInput() override;

    // Pointer: the position as far as the program can tell (see PointerEcho).
    ScreenPoint position() override;
    void move_to(ScreenPoint to) override;
    void left_click() override;
    // Only the overlay's presses: Wayland gives no program the keys of another's window.
    EnterKeyState read() override;
    // The monitor the session shares; before any session, the toolkit's primary screen.
    ScreenRect primary_monitor() override;

    void begin() override;
    void end() override;
    bool ready() override { return phase_ == Phase::Running; }
    std::optional<std::string> take_failure() override;
    std::optional<double> idle_seconds() override;

    // The user pointed at `at` on the overlay and pressed Enter or clicked.
    void pointed_and_pressed(ScreenPoint at);
    // The same for a point in `screen`'s logical pixels from its corner.
    void pointed_and_pressed(QScreen* screen, double local_x, double local_y);
    // The screen a capture overlay belongs on: the shared monitor's, else the primary one.
    QScreen* capture_screen() const;

private:
    enum class Phase { Idle, Asking, Streaming, Running };
    double now() const;
    void open_session();
    void fail(const std::string& why);
    void watch_stream();
    void ask_idle_time();

    unsigned version_;
    std::string grant_file_;
    std::function<void()> tell_first_;
    Phase phase_ = Phase::Idle;
    std::unique_ptr<PortalSession> portal_;
    std::unique_ptr<CursorStream> stream_;
    std::optional<SharedMonitor> monitor_;
    PointerEcho echo_;
    // Where the program last sent the pointer in this session, while nothing else moved it.
    std::optional<ScreenPoint> last_sent_;
    QPointer<QScreen> shared_screen_;
    std::optional<std::string> failure_;
    bool enter_pressed_ = false;
    QElapsedTimer clock_;
    QTimer watchdog_;  // the stream must agree on a picture, and answer moves
    double negotiation_deadline_ = 0;
    std::unique_ptr<IdleNotify> idle_notify_;
    // Mutter's idle time: the latest answer and when it came.
    std::optional<double> idle_at_answer_;
    double idle_answered_at_ = 0;
    bool idle_asked_ = false;
};

// The desktop's sound theme's "bell", through libcanberra: Wayland's toolkit plugin has no beep.
class CanberraSound final : public Sound {
public:
    CanberraSound();
    ~CanberraSound() override;
    void beep() override;

private:
    ca_context* context_ = nullptr;
    bool failure_logged_ = false;
};

}  // namespace pelmorand
