// Fuzzes the link list loader's parsing with any bytes, for every list kind, and the web-address
// check with every link found: at most 100 links, HTML links of at most 99 lower-case-ASCII
// characters, and nothing reaches the browser that is not a plain http or https address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "links/link_list.h"
#include "links/web_address.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

void check_address(const std::string& link) {
    const std::optional<std::string> address = pelmorand::web_address(link);
    if (!address) return;
    const std::string_view a(*address);
    check(a.substr(0, 7) == "http://" || a.substr(0, 8) == "https://");
    for (const char c : a) {
        check(c > ' ' && c < 127);
        check(std::string_view("`|;$'\"\\<>^{}").find(c) == std::string_view::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pelmorand::ListStages kinds[] = {{true, false}, {false, true}, {true, true}};
    for (const pelmorand::ListStages stages : kinds) {
        pelmorand::LinkTable links;
        const int n = pelmorand::parse_link_list(bytes, stages, links);
        check(n >= 0 && n <= 100);
        check(links[0].empty());
        for (int i = 1; i <= n; ++i) {
            if (!stages.text) {
                check(links[i].size() <= 99);
                for (const char c : links[i]) check(c < 'A' || c > 'Z');
            }
            check_address(links[i]);
        }
        for (int i = n + 1; i <= 100; ++i) check(links[i].empty());
    }
    check_address(std::string(bytes));
    return 0;
}
