#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/geometry.h"

namespace pelmorand {

// Hands the pointer's position from the stream's thread to the GUI thread: only the latest
// report counts, so reports that come faster than the GUI thread takes them replace each other,
// and at most one hand-over is waiting in the GUI thread's queue at any time.
class LatestCursor {
public:
    // From the stream's thread. True when the caller must queue a hand-over (none is waiting).
    bool put(ScreenPoint at);
    // From the GUI thread, in the hand-over: the latest report, once.
    std::optional<ScreenPoint> take();

private:
    std::mutex mutex_;
    std::optional<ScreenPoint> latest_;
    bool hand_over_waiting_ = false;
};

}  // namespace pelmorand
