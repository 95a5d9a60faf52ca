#pragma once

#include "platform/capability.h"

namespace pelmorand {

// The system's sounds.
class Sound : public Capability {
public:
    // One short system beep.
    virtual void beep() = 0;
};

}  // namespace pelmorand
