#include "links/link_list.h"

#include <algorithm>
#include <cstdint>

#include "links/byte_search.h"

namespace pelmorand {
namespace {

constexpr size_t kShortestTextLink = 5;
constexpr std::string_view kHref = "href=\"http://";  // 13 characters
constexpr size_t kUrlOffset = 6;                      // from the h of href to the h of http
constexpr size_t kExamined = 100;                     // characters searched for the closing quote

constexpr size_t kColonAt = 10;                 // the colon of http:// in the attribute
constexpr size_t kLongestTextLink = 64 * 1024;  // what the text stage keeps of an item
constexpr size_t kJoinedChunk = 16 * 1024;      // joined text read at a time

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text the HTML stage scans: the rest of the file with its lines joined, commas and quotes
// kept, so a link holds every character between its quotes (a map link's "@52.5,13.4,12z"
// stays whole). Read only as far as the scan needs it: the stage stops at link 100 and the rest
// of a large file need not be read.
class JoinedLines {
public:
    explicit JoinedLines(ItemReader& reader) : reader_(reader) {}

    // Makes the text at least `length` characters long, or as long as the file allows, reading
    // a chunk at a time. Returns the length reached.
    size_t reach(size_t length) {
        while (text_.size() < length && reader_.append_lines_joined(text_, kJoinedChunk) > 0) {
        }
        return text_.size();
    }
    const std::string& text() const { return text_; }
    // Forgets the text before `p`, which the scan has passed, once that part is large and at
    // least as long as what is kept (so the moves add up to no more than the text's length);
    // returns where `p` now stands. Keeps the memory of a scan over a large file small.
    size_t forget_before(size_t p) {
        if (p < kKeepAtMost || p < text_.size() - p) return p;
        text_.erase(0, p);
        return 0;
    }

private:
    static constexpr size_t kKeepAtMost = 256 * 1024;

    ItemReader& reader_;
    std::string text_;
};

bool href_at(const std::string& text, size_t p) {
    for (size_t i = 0; i < kHref.size(); ++i) {
        if (lower(text[p + i]) != kHref[i]) return false;
    }
    return true;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

int read_text_links(ItemReader& reader, LinkTable& links, int n) {
    while (n < kMaxLinks && !reader.at_end()) {
        // A link is kept whole up to a length no web address reaches; what lies beyond is read
        // past, so one huge line does not have to fit in memory.
        std::string item = reader.read_text(kLongestTextLink);
        if (item.size() < kShortestTextLink) break;
        links[++n] = std::move(item);
    }
    return n;
}

int read_html_links(ItemReader& reader, LinkTable& links, int n) {
    if (n >= kMaxLinks) return n;
    JoinedLines joined(reader);
    const std::string& text = joined.text();
    size_t p = 0;
    // A window shorter than the 13 characters of the attribute cannot match, so the scan ends
    // where fewer than 13 are left.
    while (joined.reach(p + kHref.size()) >= p + kHref.size()) {
        p = joined.forget_before(p);
        // The colon is the attribute's rarest character (bookmark files are full of h and of
        // quotes, base64 icons too): find it, then compare the whole attribute around it.
        const size_t limit = text.size() - (kHref.size() - 1 - kColonAt);
        const size_t colon = find_any<':'>(text.data(), p + kColonAt, limit);
        if (colon == limit) {
            p = limit - kColonAt;  // the first window not yet looked at whole
            continue;
        }
        p = colon - kColonAt;
        if (!href_at(text, p)) {
            ++p;
            continue;
        }
        const size_t u = p + kUrlOffset;
        const size_t available = std::min(joined.reach(u + kExamined), u + kExamined);
        const size_t quote = find_any<'"'>(text.data(), u, available);
        // Characters examined, the closing quote included; all 100 when none of them is a quote.
        const size_t k = quote < available ? quote - u + 1 : kExamined;
        links[++n] = ascii_lower(std::string_view(text).substr(u, k - 1));
        if (n >= kMaxLinks) break;
        // Scanning goes on at the second character after the closing quote.
        p = u + k + 1;
    }
    return n;
}

int read_link_list(ItemReader& reader, ListStages stages, LinkTable& links) {
    int n = 0;
    if (stages.text) n = read_text_links(reader, links, n);
    if (stages.html) n = read_html_links(reader, links, n);
    return n;
}

int parse_link_list(std::string_view bytes, ListStages stages, LinkTable& links) {
    ItemReader reader(bytes);
    return read_link_list(reader, stages, links);
}

}  // namespace pelmorand
