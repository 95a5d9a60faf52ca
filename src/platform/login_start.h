#pragma once

#include <string>

namespace pelmorand {

// Whether the program starts when the user logs in. The desktop's own record of it (an autostart
// entry, a registry value) is the truth, so a change the user made elsewhere is seen here.
class LoginStart {
public:
    virtual ~LoginStart() = default;
    // Whether the record is there and asks for the start; false when it cannot be read.
    virtual bool enabled() const = 0;
    // Writes or removes the record; false, with the reason in `error`, when that failed and the
    // record is as it was.
    virtual bool set_enabled(bool enabled, std::string& error) = 0;
    // Why the start at login cannot be set up for this program (its path cannot be told, or
    // the desktop could not start it from there); "" when it can. While it is not "", enabled()
    // is false and set_enabled(true) fails with this reason.
    virtual std::string problem() const { return {}; }
};

}  // namespace pelmorand
