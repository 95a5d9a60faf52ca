#pragma once

#include <string>

namespace pelmorand {

// The user's default web browser.
class Browser {
public:
    Browser() = default;
    virtual ~Browser() = default;
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Hands `address` to the default browser as one argument, never through a shell. Backends
    // pass it through the links layer's web-address rule once more and open nothing it refuses.
    // Returns false when it was not opened (refused, or no opener could be started).
    virtual bool open(const std::string& address) = 0;
};

}  // namespace pelmorand
