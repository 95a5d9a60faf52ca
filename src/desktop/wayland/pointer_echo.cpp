#include "desktop/wayland/pointer_echo.h"

#include <cstdlib>

namespace pelmorand {

bool PointerEcho::close(ScreenPoint a, ScreenPoint b) {
    return std::abs(a.x - b.x) <= kTolerance && std::abs(a.y - b.y) <= kTolerance;
}

void PointerEcho::moved(ScreenPoint to, double now) {
    // A move onto the place already reported makes the desktop report nothing.
    const bool answer_expected = !last_report_ || !close(to, *last_report_);
    if (answer_expected && !unanswered_since_) {
        unanswered_since_ = now;
    }
    moves_.push_back({to, now});
    if (moves_.size() > kRemembered) {
        moves_.pop_front();
    }
    // The user's movement stands until the program has read it once, so a move made in the same
    // tick before that read (a click's) does not hide it.
    if (!user_moved_ || user_seen_) {
        user_moved_ = false;
        current_ = to;
    }
}

bool PointerEcho::answers_a_move(ScreenPoint at, double now) const {
    for (const Move& move : moves_) {
        if (now - move.when <= kEchoSeconds && close(at, move.at)) {
            return true;
        }
    }
    return false;
}

bool PointerEcho::reported(ScreenPoint at, double now) {
    unanswered_since_.reset();
    const bool first = !last_report_;
    const bool same_place = last_report_ && close(at, *last_report_);
    last_report_ = at;
    if (first || same_place || answers_a_move(at, now)) {
        return false;
    }
    current_ = at;
    user_moved_ = true;
    user_seen_ = false;
    return true;
}

void PointerEcho::pointed(ScreenPoint at) {
    current_ = at;
    user_moved_ = true;
    user_seen_ = false;
}

void PointerEcho::restart_reports() {
    last_report_.reset();
    unanswered_since_.reset();
}

ScreenPoint PointerEcho::position() {
    if (user_moved_) {
        user_seen_ = true;
    }
    return current_;
}

bool PointerEcho::answer_overdue(double now, double limit) const {
    return unanswered_since_ && now - *unanswered_since_ > limit;
}

}  // namespace pelmorand
