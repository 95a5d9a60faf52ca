#include "desktop/wayland/session_machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "desktop/wayland/start_reply.h"

namespace pelmorand {
namespace {

int32_t to_16_bits(int32_t value) {
    return std::clamp<int32_t>(value, -32768, 32767);
}

}  // namespace

SessionMachine::SessionMachine(Parts parts) : parts_(std::move(parts)) {}

SessionMachine::~SessionMachine() {
    // In order: the stream reads from the session, so it goes first.
    if (stream_) {
        stream_->close();
    }
    if (portal_) {
        portal_->close(true);
    }
    stream_.reset();
    portal_.reset();
    collect_ended();
}

void SessionMachine::begin() {
    if (phase_ != Phase::Idle) {
        return;
    }
    failure_.reset();
    phase_ = Phase::Asking;
    const uint64_t number = ++number_;
    if (parts_.log) {
        parts_.log("run session asked for");
    }
    if (parts_.grant.told()) {
        ask(number);
        return;
    }
    // Told once, before the desktop's dialog first appears; after the run's start has been
    // handled, so the window is already out of the way.
    parts_.later([this, number] {
        if (!current(number)) {
            return;
        }
        parts_.tell_first();  // a modal message: the run may have ended meanwhile
        keep_grant("");
        if (current(number) && !portal_) {
            ask(number);
        }
    });
}

void SessionMachine::keep_grant(const std::string& token) {
    if (!parts_.grant.save(token) && parts_.log) {
        parts_.log("cannot keep the portal's grant in " + parts_.grant.path());
    }
}

void SessionMachine::ask(uint64_t number) {
    const std::string token = parts_.remote_desktop_version >= 2 ? parts_.grant.token() : "";
    portal_ = parts_.connect_portal(
        PortalAnswers{[this, number](const DBusDict& results) { started(number, results); },
                      [this, number](int fd) { remote_opened(number, fd); },
                      [this, number](const std::string& why) {
                          if (current(number)) {
                              fail(why);
                          }
                      },
                      [this, number] {
                          if (current(number)) {
                              fail(dialog_declined_message(parts_.desktop));
                          }
                      }});
    portal_->start(token);
}

void SessionMachine::started(uint64_t number, const DBusDict& results) {
    if (!current(number) || phase_ != Phase::Asking || stream_node_ != 0) {
        return;
    }
    const PortalStart start = decode_start_reply(results);
    if (!start.pointer_allowed()) {
        fail(pointer_not_allowed_message(parts_.desktop));
        return;
    }
    if (start.stream_node == 0) {
        fail("The desktop shared no monitor, so no run was started.");
        return;
    }
    if (parts_.remote_desktop_version >= 2) {
        // Each grant works once: the next start offers the new one.
        keep_grant(start.restore_token);
    }
    stream_node_ = start.stream_node;
    monitor_ = SharedMonitor{start.monitor};
    if (parts_.monitor_chosen) {
        parts_.monitor_chosen();
    }
    echo_.restart_reports();
    portal_->open_remote(stream_node_);
}

void SessionMachine::remote_opened(uint64_t number, int fd) {
    if (!current(number) || phase_ != Phase::Asking || stream_node_ == 0 || stream_) {
        ::close(fd);  // a late answer: the session it belonged to is gone
        return;
    }
    stream_ = parts_.open_stream(StreamReports{
        [this, number](int32_t width, int32_t height) { stream_size(number, width, height); },
        [this, number](int32_t x, int32_t y) { cursor_reported(number, x, y); },
        [this, number] {
            if (current(number)) {
                fail(
                    "The desktop stopped the screen stream (was the shared monitor "
                    "disconnected?), so the run was ended.");
            }
        }});
    std::string error;
    if (!stream_->open(fd, stream_node_, error)) {
        fail("The screen stream could not be read (" + error + "), so the run was ended.");
        return;
    }
    phase_ = Phase::Streaming;
    negotiation_deadline_ = parts_.now() + kNegotiationSeconds;
}

void SessionMachine::stream_size(uint64_t number, int32_t width, int32_t height) {
    if (!current(number) || !monitor_) {
        return;
    }
    monitor_->buffer_width = width;
    monitor_->buffer_height = height;
    if (phase_ == Phase::Streaming) {
        last_sent_.reset();
        if (parts_.log) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "sharing the monitor at %d,%d (%dx%d logical, %dx%d pixels)",
                          monitor_->logical.x, monitor_->logical.y, monitor_->logical.width,
                          monitor_->logical.height, width, height);
            parts_.log(line);
        }
        phase_ = Phase::Running;
        echo_.restart_reports();
    }
}

void SessionMachine::cursor_reported(uint64_t number, int32_t x, int32_t y) {
    if (!current(number) || phase_ != Phase::Running || !monitor_) {
        return;
    }
    if (echo_.reported(monitor_->from_stream(x, y), parts_.now())) {
        last_sent_.reset();  // the next move puts the pointer in place again
    }
}

void SessionMachine::take_cursor_report() {
    if (stream_ && phase_ == Phase::Running) {
        stream_->report_latest_cursor();
    }
}

void SessionMachine::tick() {
    take_cursor_report();
    const double now = parts_.now();
    if (phase_ == Phase::Streaming && now > negotiation_deadline_) {
        fail("The desktop did not start the screen stream, so the run was ended.");
    } else if (phase_ == Phase::Running && echo_.answer_overdue(now, kReportsOverdueSeconds)) {
        fail("The desktop stopped reporting where the mouse pointer is, so the run was ended.");
    }
}

void SessionMachine::fail(const std::string& why) {
    if (phase_ == Phase::Idle) {
        return;
    }
    if (parts_.log) {
        parts_.log("run session ended: " + why);
    }
    failure_ = why;
    shut_down();
}

void SessionMachine::end() {
    if (phase_ != Phase::Idle && parts_.log) {
        parts_.log("run session closed");
    }
    failure_.reset();
    shut_down();
}

void SessionMachine::shut_down() {
    phase_ = Phase::Idle;
    ++number_;  // whatever the old session still answers is ignored
    stream_node_ = 0;
    // The stream reads from the session: closed first. The objects are destroyed later, since
    // this may run inside one of their own reports.
    if (stream_) {
        stream_->close();
        ended_streams_.push_back(std::move(stream_));
    }
    if (portal_) {
        portal_->close(false);
        ended_portals_.push_back(std::move(portal_));
    }
    if ((!ended_streams_.empty() || !ended_portals_.empty()) && !collection_queued_) {
        collection_queued_ = true;
        parts_.later([this] { collect_ended(); });
    }
}

void SessionMachine::collect_ended() {
    collection_queued_ = false;
    ended_streams_.clear();
    ended_portals_.clear();
}

std::optional<std::string> SessionMachine::take_failure() {
    std::optional<std::string> failure = std::move(failure_);
    failure_.reset();
    return failure;
}

ScreenPoint SessionMachine::position() {
    take_cursor_report();
    const ScreenPoint at = echo_.position();
    return {to_16_bits(at.x), to_16_bits(at.y)};
}

void SessionMachine::move_to(ScreenPoint to) {
    take_cursor_report();  // a report that came before this move is judged before it
    echo_.moved(to, parts_.now());
    if (phase_ != Phase::Running || !portal_ || !monitor_) {
        return;
    }
    const LogicalPoint target = monitor_->to_stream(to);
    if (last_sent_) {
        // By the distance from the last place: a movement of the user in between stays in the
        // pointer's place and shows in the echo, where an absolute move would wipe it out
        // before the desktop reported it.
        const LogicalPoint from = monitor_->to_stream(*last_sent_);
        portal_->move_pointer_by(target.x - from.x, target.y - from.y);
    } else {
        portal_->move_pointer(target);
    }
    last_sent_ = to;
}

void SessionMachine::left_click() {
    if (phase_ == Phase::Running && portal_) {
        portal_->click_left();
    }
}

}  // namespace pelmorand
