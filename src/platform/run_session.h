#pragma once

#include <optional>
#include <string>

#include "platform/capability.h"

namespace pelmorand {

// A desktop where driving the pointer needs a session the user grants (Wayland, through the
// desktop portals). Such a session opens when a run starts and closes when it ends, so the
// desktop shows that the screen is shared only while a run is on. Desktops that let a program
// drive the pointer at any time (X11, Windows) have none, and the run controller then behaves
// exactly as without this interface.
class RunSession : public Capability {
public:
    // A run starts: ask the desktop for the session. Returns at once; the answer comes later.
    virtual void begin() = 0;
    // The run ended: close the session. Nothing is reported for it afterwards.
    virtual void end() = 0;
    // Whether the session is granted and the pointer can be driven now.
    virtual bool ready() = 0;
    // The reason the desktop ended the session by itself (a refused dialog, the portal went away,
    // the stream stopped), once; "" when there is nothing the user must know. nullopt while the
    // session is fine.
    virtual std::optional<std::string> take_failure() = 0;
    // Seconds since the user's last input, as the session counts it. nullopt when this desktop
    // does not say, and the pointer's position decides instead.
    virtual std::optional<double> idle_seconds() = 0;
    // While the desktop is still being asked whether it can serve a run at all: why no run can
    // start yet, for the user. nullopt once a run can start.
    virtual std::optional<std::string> waiting_for_desktop() { return std::nullopt; }
};

}  // namespace pelmorand
