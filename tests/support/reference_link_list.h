// The link list loader without streaming: the whole file in memory, read by an item reader over
// one string and, for the HTML stage, joined into one text at once. The reference that the
// streaming loader is compared with (tests/unit/links/streaming_loader_test.cpp and the
// streaming reader's fuzzer).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "links/link_list.h"

namespace pelmorand::reference {

class ItemReader {
public:
    explicit ItemReader(std::string_view bytes) : bytes_(bytes) {}

    bool at_end() const;
    std::string read_text();
    void append_text(std::string& out);
    std::optional<int64_t> read_number();
    size_t position() const { return pos_; }

private:
    void skip_delimiter();

    std::string_view bytes_;
    size_t pos_ = 0;
};

// Both stages over the whole file, as `stages` selects; returns the number of links stored.
int parse_link_list(std::string_view bytes, ListStages stages, LinkTable& links);

}  // namespace pelmorand::reference
