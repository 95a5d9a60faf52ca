#pragma once

#include "platform/capability.h"

namespace pelmorand {

// Asks the desktop not to go idle, blank the screen or sleep while a run is on: a run with the
// mouse mover off sends no input, and without this the session would lock under it.
class KeepAwake : public Capability {
public:
    // A run started: take the desktop's inhibition. Returns at once; a desktop that does not
    // answer is logged once by the backend and the run goes on without it.
    virtual void hold() = 0;
    // The run ended: give the inhibition back. Harmless when nothing is held or the answer to
    // hold() has not come yet (the backend then gives it back as soon as it comes).
    virtual void release() = 0;
};

}  // namespace pelmorand
