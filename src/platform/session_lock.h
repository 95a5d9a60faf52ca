#pragma once

#include "platform/capability.h"

namespace pelmorand {

// Whether the user's session is locked (the screen locker is up), as the desktop reports it.
class SessionLock : public Capability {
public:
    // True from the desktop's report of a lock until its report of the unlock. False when the
    // desktop says nothing (no locker service answers): the program then runs as without it.
    virtual bool locked() = 0;
};

}  // namespace pelmorand
