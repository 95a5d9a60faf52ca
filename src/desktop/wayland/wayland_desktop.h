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
#include "desktop/wayland/idle_estimate.h"
#include "desktop/wayland/session_machine.h"
#include "desktop/wayland/shared_monitor.h"

namespace pelmorand {

// The pointer, the Enter key, the monitor and the run's session on a Wayland desktop, through
// the desktop portals: a run opens a remote-desktop session with a screencast of one monitor;
// moves and clicks go through the portal, the pointer's position comes back as the stream's
// cursor metadata (the session's phases are SessionMachine's), and the session's idle time comes
// from an IdleTimeSource. There is no global Enter key: a capture is made on the pointing overlay,
// which hands its point over here.
class WaylandInput final : public QObject,
                           public Pointer,
                           public EnterKey,
                           public Screen,
                           public RunSession {
public:
    // `grant_file`: where the portal's restore token is kept (and whether the user has been told
    // once what the portal's dialog asks). `tell_first`: shows that one-time message.
    // `idle_time`: where the session's idle time comes from. `desktop`: whose dialog the
    // messages after it describe.
    WaylandInput(unsigned remote_desktop_version, PortalDesktop desktop, std::string grant_file,
                 std::function<void()> tell_first, std::unique_ptr<IdleTimeSource> idle_time);
    // Closes the stream and then the portal session before the program goes on to end.
    ~WaylandInput() override;

    // Pointer: the position as far as the program can tell (see PointerEcho).
    ScreenPoint position() override { return session_->position(); }
    void move_to(ScreenPoint to) override { session_->move_to(to); }
    void left_click() override { session_->left_click(); }
    // Only the overlay's presses: Wayland gives no program the keys of another's window.
    EnterKeyState read() override;
    // The monitor the session shares; before any session, the toolkit's primary screen.
    ScreenRect primary_monitor() override;

    void begin() override;
    void end() override { session_->end(); }
    bool ready() override { return session_->ready(); }
    std::optional<std::string> take_failure() override { return session_->take_failure(); }
    std::optional<double> idle_seconds() override { return idle_time_->idle_seconds(); }

    // The user pointed at `at` on the overlay and pressed Enter or clicked.
    void pointed_and_pressed(ScreenPoint at);
    // The same for a point in logical pixels from the corner of a window maximised on `screen`
    // whose size is `window_width` x `window_height`.
    void pointed_and_pressed(QScreen* screen, double local_x, double local_y, int window_width,
                             int window_height);
    // The screen a capture overlay belongs on: the shared monitor's, else the primary one.
    QScreen* capture_screen() const;

private:
    double now() const;

    std::unique_ptr<IdleTimeSource> idle_time_;
    PortalDesktop desktop_;
    QElapsedTimer clock_;
    QTimer watchdog_;  // while a session is on: a picture agreed in time, reports still coming
    QPointer<QScreen> shared_screen_;
    bool enter_pressed_ = false;
    std::unique_ptr<SessionMachine> session_;  // last: destroyed first, while the rest stands
};

}  // namespace pelmorand
