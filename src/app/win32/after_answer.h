#pragma once

#include <functional>

namespace pelmorand {

// Calls `action` on this thread once it is back in a message loop (its own or a message box's),
// after the message being handled now: what a request of the command line sets off runs after
// its answer has been handed to the pipe. Needs a message loop on the calling thread; should the
// system refuse the timer that carries it, the action runs at once.
void run_after_answer(std::function<void()> action);

}  // namespace pelmorand
