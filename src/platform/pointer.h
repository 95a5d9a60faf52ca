#pragma once

#include "platform/capability.h"
#include "platform/geometry.h"

namespace pelmorand {

// The system's pointer, read and driven as real input.
class Pointer : public Capability {
public:
    // Where the pointer stands, in physical pixels. (0, 0) when it cannot be read.
    virtual ScreenPoint position() = 0;
    // Puts the pointer at `to` as real pointer motion, so the session's idle time resets.
    // A failure is logged by the backend and otherwise ignored.
    virtual void move_to(ScreenPoint to) = 0;
    // One left button press and release where the pointer stands, without motion.
    // A failure is logged by the backend and otherwise ignored.
    virtual void left_click() = 0;
};

}  // namespace pelmorand
