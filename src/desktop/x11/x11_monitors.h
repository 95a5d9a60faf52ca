#pragma once

#include "platform/geometry.h"

struct _XDisplay;

namespace pelmorand {

// The primary monitor of the display's default screen, in physical pixels: from the XRandR 1.5
// monitor list the one marked primary, else the first; without RandR 1.5 or without monitors,
// the whole screen.
ScreenRect x11_primary_monitor(_XDisplay* display);

}  // namespace pelmorand
