#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmorand {

// Bytes read by position: a file, or bytes already in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to `size` bytes that start at `offset` into `out` and returns how many; 0 at the
    // end (a file that shrank meanwhile ends where it now ends) and when nothing can be read.
    virtual size_t read_at(uint64_t offset, char* out, size_t size) = 0;
};

}  // namespace pelmorand
