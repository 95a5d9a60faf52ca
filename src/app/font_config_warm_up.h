#pragma once

#include <thread>

namespace pelmorand {

// Loads the font configuration (fontconfig's XML files and font caches) on a thread of its own
// while the toolkit starts, so that the window's first text does not wait for it on the GUI
// thread. finish() waits for it; the destructor does too.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    void finish();

private:
    std::thread loader_;
};

}  // namespace pelmorand
