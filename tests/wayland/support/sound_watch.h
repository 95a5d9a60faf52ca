#pragma once

// Hears the session's sounds: every playback stream that appears on PipeWire (an event sound
// played through libcanberra, PulseAudio or PipeWire shows up as one, even when the only sink is
// the session's null sink) is counted, with the name its program gave it.

#include <memory>
#include <string>
#include <vector>

namespace pelmorand::wayland_e2e {

class SoundWatch {
public:
    // Connects to the session's PipeWire; throws std::runtime_error when it cannot.
    SoundWatch();
    ~SoundWatch();
    SoundWatch(const SoundWatch&) = delete;
    SoundWatch& operator=(const SoundWatch&) = delete;

    // The playback streams that appeared since the watch began, oldest first: each one's
    // application name and media name, "application: media".
    std::vector<std::string> streams() const;
    int count() const { return static_cast<int>(streams().size()); }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pelmorand::wayland_e2e
