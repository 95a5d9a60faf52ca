#pragma once

#include "platform/sound.h"

struct ca_context;

namespace pelmorand {

// The desktop's sound theme's "bell", through libcanberra: Wayland's toolkit plugin has no beep.
class CanberraSound final : public Sound {
public:
    CanberraSound();
    ~CanberraSound() override;
    void beep() override;

private:
    ca_context* context_ = nullptr;
    bool failure_logged_ = false;
};

}  // namespace pelmorand
