#pragma once

namespace pelmorand {

// Where a link list is read. The program reads on a worker thread, so its window goes on
// answering (and a run can be stopped) while a huge file is read; the load's result is taken
// up on the GUI thread. Reading within the call that starts the load gives its result at once,
// for tests that check it without an event loop.
enum class ListReading {
    OnWorkerThread,
    InTheCall,
};

}  // namespace pelmorand
