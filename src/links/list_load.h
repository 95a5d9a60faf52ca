#pragma once

#include <atomic>
#include <thread>

#include "links/link_list.h"
#include "links/link_table.h"
#include "platform/file_io.h"
#include "platform/list_reading.h"

namespace pelmorand {

// One load of a link list: the stages of read_link_list over an open file, into a table of its
// own, so that nothing the window shows changes until the owner takes the result. On a worker
// thread the owner asks finished() from time to time (the GUI thread never waits on it);
// read in the call, it has finished when the constructor returns.
class ListLoad {
public:
    struct Result {
        LinkTable links;
        int count = 0;        // links stored at 1..count
        bool failed = false;  // a read of the file failed: the list cannot be read
    };

    ListLoad(ReadableFile file, ListStages stages, ListReading where);
    // Cancels the reading and waits for the worker, which stops at its next read of the file.
    ~ListLoad();
    ListLoad(const ListLoad&) = delete;
    ListLoad& operator=(const ListLoad&) = delete;

    // Whether the reading is over, so result() may be read.
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // The links read; only once finished().
    Result& result() { return result_; }

private:
    void read();

    ReadableFile file_;
    ListStages stages_;
    Result result_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    std::thread worker_;
};

}  // namespace pelmorand
