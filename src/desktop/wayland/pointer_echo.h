#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "platform/geometry.h"

namespace pelmorand {

// Tells the program's own pointer moves apart from the user's on a desktop that reports the
// pointer's position some time after each move (Wayland's screencast cursor metadata: 5 to about
// 100 ms later, several moves may be under way at once). A reported position that is none of the
// recent moves, and not the place the previous report already gave, is the user's movement.
// Times are the caller's clock in seconds.
class PointerEcho {
public:
    static constexpr std::size_t kRemembered = 16;  // moves a report may still answer
    static constexpr double kEchoSeconds = 1.0;     // a report later than this answers no move
    static constexpr int kTolerance = 1;  // pixels; the desktop may round between pixel sizes

    // The program put the pointer at `to`.
    void moved(ScreenPoint to, double now);
    // The desktop reported the pointer at `at`. True when that is the user's movement.
    bool reported(ScreenPoint at, double now);
    // The user pointed at `at` by other means (the capture overlay): the position from now on.
    void pointed(ScreenPoint at);
    // A new report stream starts: its first report is where the pointer happens to be, not a
    // movement, and no move waits for an answer.
    void restart_reports();

    // Where the pointer is as far as the program can tell: where it put it last, until the user
    // moved it; then where the user moved it, until the program moves it again after this read.
    ScreenPoint position();
    // Whether a move has waited more than `limit` seconds without any report since: the reports
    // have stopped coming.
    bool answer_overdue(double now, double limit) const;

private:
    struct Move {
        ScreenPoint at;
        double when = 0;
    };
    static bool close(ScreenPoint a, ScreenPoint b);
    bool answers_a_move(ScreenPoint at, double now) const;

    std::deque<Move> moves_;
    std::optional<ScreenPoint> last_report_;
    ScreenPoint current_{};
    bool user_moved_ = false;   // current_ is the user's movement
    bool user_seen_ = false;    // ... and position() has given it out
    std::optional<double> unanswered_since_;
};

}  // namespace pelmorand
