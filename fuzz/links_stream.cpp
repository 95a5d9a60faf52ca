// Fuzzes the streaming item reader and link loader across buffer boundaries: the first byte
// chooses a buffer of 2 to 33 bytes, so items, quotes, CR LF and `href="http://` fall across
// fills. The items read (as texts or numbers, in an order the second byte chooses) and the links
// of every list kind must be those of the whole-file reader kept as the reference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "links/link_list.h"
#include "links/read_item.h"
#include "tests/support/reference_link_list.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

template <typename Reader>
std::vector<std::string> items_of(Reader& reader, uint8_t pattern) {
    std::vector<std::string> items;
    while (!reader.at_end()) {
        if ((pattern >> (items.size() % 8)) & 1) {
            const auto value = reader.read_number();
            items.push_back(value ? "#" + std::to_string(*value) : "#none");
        } else {
            items.push_back(reader.read_text());
        }
    }
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t buffer = 2 + (data[0] & 31);
    const uint8_t pattern = data[1];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    {
        pelmorand::reference::ItemReader whole(bytes);
        pelmorand::BytesInMemory source(bytes);
        pelmorand::ItemReader streamed(source, buffer);
        check(items_of(streamed, pattern) == items_of(whole, pattern));
    }
    // The text stage keeps 64 KiB of an item where the reference keeps it whole.
    if (bytes.size() >= 64 * 1024) return 0;
    const pelmorand::ListStages kinds[] = {{true, false}, {false, true}, {true, true}};
    for (const pelmorand::ListStages stages : kinds) {
        pelmorand::LinkTable expected;
        const int expected_count = pelmorand::reference::parse_link_list(bytes, stages, expected);
        pelmorand::BytesInMemory source(bytes);
        pelmorand::ItemReader reader(source, buffer);
        pelmorand::LinkTable links;
        check(pelmorand::read_link_list(reader, stages, links) == expected_count);
        check(links == expected);
    }
    return 0;
}
