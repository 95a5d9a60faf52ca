#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/geometry.h"

namespace pelmorand {

// Hands the pointer's position from the stream's thread to the GUI thread, which takes it when
// it needs it: only the latest report counts, so reports that come faster than the GUI thread
// takes them replace each other.
class LatestCursor {
public:
    // From the stream's thread.
    void put(ScreenPoint at);
    // From the GUI thread: the latest report, once; nullopt when none came since the last take.
    std::optional<ScreenPoint> take();

private:
    std::mutex mutex_;
    std::optional<ScreenPoint> latest_;
};

}  // namespace pelmorand
