#pragma once

namespace pelmorand {

// The system's sounds.
class Sound {
public:
    Sound() = default;
    virtual ~Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // One short system beep.
    virtual void beep() = 0;
};

}  // namespace pelmorand
