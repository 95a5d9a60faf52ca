#pragma once

#include <exception>
#include <utility>

namespace pelmorand {

// Runs one event handler of a window. No handler is expected to fail; if one does, `report`
// hears why and the program goes on instead of ending.
template <typename Handler, typename Report>
void run_guarded(Handler&& handler, Report&& report) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        std::forward<Report>(report)(error);
    }
}

}  // namespace pelmorand
