#pragma once

#include "platform/capability.h"
#include "platform/geometry.h"

namespace pelmorand {

// The monitors of the desktop.
class Screen : public Capability {
public:
    // The primary monitor's rectangle on the desktop, in physical pixels: the monitor the
    // system calls primary, else the first one, else the whole screen. Zero size when unknown.
    virtual ScreenRect primary_monitor() = 0;
};

}  // namespace pelmorand
