#pragma once

#include <string>

#include "platform/capability.h"

namespace pelmorand {

// The user's default web browser.
class Browser : public Capability {
public:
    // Hands `address` to the default browser as one argument, never through a shell. Backends
    // pass it through the links layer's web-address rule once more and open nothing it refuses.
    // Returns false when it was not opened (refused, or no opener could be started).
    virtual bool open(const std::string& address) = 0;
};

}  // namespace pelmorand
