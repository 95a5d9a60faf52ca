#pragma once

namespace pelmorand {

// The base of every desktop capability interface: used through a reference, destroyed through
// its interface, never copied (a copy of a connection or a window would be a second one).
class Capability {
public:
    Capability(const Capability&) = delete;
    Capability& operator=(const Capability&) = delete;
    virtual ~Capability() = default;

protected:
    Capability() = default;
};

}  // namespace pelmorand
