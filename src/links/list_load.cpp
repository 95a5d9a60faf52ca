#include "links/list_load.h"

#include <utility>

#include "links/read_item.h"
#include "platform/byte_source.h"

namespace pelmorand {
namespace {

// The file as the reader sees it: it ends at once when the load is cancelled, so every stage
// finishes at its next read instead of going through the rest of a huge file.
class CancellableSource final : public ByteSource {
public:
    CancellableSource(ByteSource& file, const std::atomic<bool>& cancelled)
        : file_(file), cancelled_(cancelled) {}
    size_t read_at(uint64_t offset, char* out, size_t size) override {
        if (cancelled_.load(std::memory_order_relaxed)) return 0;
        return file_.read_at(offset, out, size);
    }

private:
    ByteSource& file_;
    const std::atomic<bool>& cancelled_;
};

}  // namespace

ListLoad::ListLoad(ReadableFile file, ListStages stages, ListReading where)
    : file_(std::move(file)), stages_(stages) {
    if (where == ListReading::InTheCall) {
        read();
    } else {
        worker_ = std::thread([this] { read(); });
    }
}

ListLoad::~ListLoad() {
    cancelled_.store(true, std::memory_order_relaxed);
    if (worker_.joinable()) worker_.join();
}

void ListLoad::read() {
    CancellableSource source(file_, cancelled_);
    ItemReader reader(source);
    result_.count = read_link_list(reader, stages_, result_.links);
    result_.failed = file_.failed();
    finished_.store(true, std::memory_order_release);
}

}  // namespace pelmorand
