// Fuzzes the item reader: any bytes, read as texts and numbers in an order the input chooses.
// Every read makes progress, so a file of n bytes is read in at most n + 1 items, and a text
// written by quote_item() reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "links/read_item.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

bool holds_line_end(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses which reads to make; the rest is the file.
    const uint8_t pattern = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    pelmorand::ItemReader reader(bytes);
    size_t items = 0;
    while (!reader.at_end()) {
        const size_t before = reader.position();
        if ((pattern >> (items % 8)) & 1) {
            reader.read_number();
        } else {
            const std::string item = reader.read_text();
            check(item.size() <= bytes.size());
        }
        check(reader.position() > before);
        check(reader.position() <= bytes.size());
        ++items;
        check(items <= bytes.size() + 1);
    }

    // Any one-line text survives quoting.
    if (!holds_line_end(bytes)) {
        const std::string quoted = pelmorand::quote_item(bytes) + "\r\nnext";
        pelmorand::ItemReader back(quoted);
        check(back.read_text() == bytes);
        check(back.read_text() == "next");
        check(back.at_end());
    }
    return 0;
}
