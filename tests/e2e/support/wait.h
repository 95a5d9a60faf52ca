#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace pelmorand::e2e {

// Polls `condition` until it holds or `timeout` has passed; returns whether it held. The test
// then asserts on the outcome, so a slow machine costs time, never a false failure.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10),
                       std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
}

}  // namespace pelmorand::e2e
