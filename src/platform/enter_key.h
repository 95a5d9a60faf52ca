#pragma once

#include "platform/capability.h"

namespace pelmorand {

// The Enter key, read without taking it from the window that has the focus.
struct EnterKeyState {
    bool down_now = false;                 // Return or keypad Enter is held down at this moment
    bool pressed_since_last_read = false;  // it went down at least once since the previous read
    bool operator==(const EnterKeyState&) const = default;
};

class EnterKey : public Capability {
public:
    // The key's state now; both false when it cannot be read.
    virtual EnterKeyState read() = 0;
};

}  // namespace pelmorand
