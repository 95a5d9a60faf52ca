#pragma once

#include "platform/capability.h"
#include "platform/checked_web_address.h"

namespace pelmorand {

// The user's default web browser.
class Browser : public Capability {
public:
    // Hands `address` to the default browser as one argument, never through a shell. Returns
    // false when it was not opened (no opener could be started).
    virtual bool open(const WebAddress& address) = 0;
};

}  // namespace pelmorand
