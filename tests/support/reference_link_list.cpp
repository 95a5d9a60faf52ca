// The reference loader: see reference_link_list.h.
#include "tests/support/reference_link_list.h"

#include <cstring>

namespace pelmorand::reference {
namespace {
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}
bool ends_item(char c) {
    return c == ',' || is_line_end(c);
}

// Offset of the first comma or line end at or after `from`, or `size`. Reads eight bytes at a
// time and tests them all at once, as lists are mostly long runs of ordinary characters.
size_t find_item_end(const char* data, size_t from, size_t size) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    const auto has_byte = [](uint64_t word, unsigned char b) {
        const uint64_t x = word ^ (kOnes * b);
        return (x - kOnes) & ~x & kHighs;
    };
    size_t i = from;
    while (i + 8 <= size) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (has_byte(word, ',') | has_byte(word, '\r') | has_byte(word, '\n')) break;
        i += 8;
    }
    while (i < size && !ends_item(data[i])) ++i;
    return i;
}

constexpr size_t kShortestTextLink = 5;
constexpr std::string_view kHref = "href=\"http://";  // 13 characters
constexpr size_t kUrlOffset = 6;                      // from the h of href to the h of http
constexpr size_t kExamined = 100;                     // characters searched for the closing quote

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// h or H: the only bytes that set to 'h' with the case bit.
bool is_h(char c) {
    return (c | 0x20) == 'h';
}

// The text of the HTML stage: `bytes` with each line end left out together with the blanks
// directly before and after it; commas and quotes stay.
std::string joined_lines(std::string_view bytes) {
    std::string out;
    size_t i = 0;
    bool first = true;
    for (;;) {
        size_t end = i;
        while (end < bytes.size() && !is_line_end(bytes[end])) ++end;
        size_t begin = i;
        if (!first) {
            while (begin < end && is_blank(bytes[begin])) ++begin;
        }
        size_t trimmed = end;
        while (trimmed > begin && is_blank(bytes[trimmed - 1])) --trimmed;
        out.append(bytes.substr(begin, trimmed - begin));
        if (end == bytes.size()) return out;
        i = end + 1;
        first = false;
    }
}

// Offset of the first h or H in [from, limit), or `limit`; eight bytes at a time.
size_t find_h(const std::string& text, size_t from, size_t limit) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    constexpr uint64_t kCaseBits = kOnes * 0x20;
    size_t i = from;
    while (i + 8 <= limit) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        const uint64_t x = (word | kCaseBits) ^ (kOnes * 'h');
        if ((x - kOnes) & ~x & kHighs) break;
        i += 8;
    }
    while (i < limit && !is_h(text[i])) ++i;
    return i;
}

bool href_at(const std::string& text, size_t p) {
    for (size_t i = 0; i < kHref.size(); ++i) {
        if (lower(text[p + i]) != kHref[i]) return false;
    }
    return true;
}

}  // namespace

bool ItemReader::at_end() const {
    for (size_t i = pos_; i < bytes_.size(); ++i) {
        if (!is_blank(bytes_[i])) return false;
    }
    return true;
}

void ItemReader::skip_delimiter() {
    if (pos_ >= bytes_.size()) return;
    if (bytes_[pos_] == ',') {
        ++pos_;
        // A comma that closes a line takes the line end with it.
        size_t look = pos_;
        while (look < bytes_.size() && is_blank(bytes_[look])) ++look;
        if (look < bytes_.size() && is_line_end(bytes_[look])) {
            pos_ = look;
        } else {
            return;
        }
    }
    if (bytes_[pos_] == '\r') {
        ++pos_;
        if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
    } else if (bytes_[pos_] == '\n') {
        ++pos_;
    }
}

std::string ItemReader::read_text() {
    std::string item;
    append_text(item);
    return item;
}

void ItemReader::append_text(std::string& out) {
    const size_t size = bytes_.size();
    const char* const data = bytes_.data();
    while (pos_ < size && is_blank(data[pos_])) ++pos_;

    if (pos_ < size && data[pos_] == '"') {
        ++pos_;
        while (pos_ < size && !is_line_end(data[pos_])) {
            const char c = data[pos_];
            if (c == '"') {
                if (pos_ + 1 < size && data[pos_ + 1] == '"') {
                    out += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;  // the closing quote
                break;
            }
            out += c;
            ++pos_;
        }
    }
    // The unquoted item, or what follows a closing quote up to the delimiter, without the blanks
    // at its end.
    const size_t start = pos_;
    pos_ = find_item_end(data, pos_, size);
    size_t end = pos_;
    while (end > start && is_blank(data[end - 1])) --end;
    out.append(data + start, end - start);

    skip_delimiter();
}

std::optional<int64_t> ItemReader::read_number() {
    const std::string item = read_text();
    size_t i = 0;
    size_t end = item.size();
    while (i < end && is_blank(item[i])) ++i;
    while (end > i && is_blank(item[end - 1])) --end;

    bool negative = false;
    if (i < end && (item[i] == '-' || item[i] == '+')) {
        negative = item[i] == '-';
        ++i;
    }
    if (i == end) return std::nullopt;

    // Accumulate as a negative number so that the lowest 64-bit value fits too.
    constexpr int64_t kMin = INT64_MIN;
    int64_t value = 0;
    for (; i < end; ++i) {
        const char c = item[i];
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (value < (kMin + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == kMin) return std::nullopt;
        value = -value;
    }
    return value;
}

static int read_text_links(ItemReader& reader, LinkTable& links, int n) {
    while (n < kMaxLinks && !reader.at_end()) {
        std::string item = reader.read_text();
        if (item.size() < kShortestTextLink) break;
        links[++n] = std::move(item);
    }
    return n;
}

static int read_html_links(std::string_view rest, LinkTable& links, int n) {
    if (n >= kMaxLinks) return n;
    const std::string text = joined_lines(rest);
    size_t p = 0;
    // A window shorter than the 13 characters of the attribute cannot match, so the scan ends
    // where fewer than 13 are left.
    while (text.size() >= kHref.size() && p <= text.size() - kHref.size()) {
        if (!is_h(text[p]) || !href_at(text, p)) {
            // Skip ahead to the next h.
            p = find_h(text, p + 1, text.size() - kHref.size() + 1);
            continue;
        }
        const size_t u = p + kUrlOffset;
        size_t k = kExamined;  // characters examined, the closing quote included
        for (size_t i = 0; i < kExamined && u + i < text.size(); ++i) {
            if (text[u + i] == '"') {
                k = i + 1;
                break;
            }
        }
        links[++n] = ascii_lower(std::string_view(text).substr(u, k - 1));
        if (n >= kMaxLinks) break;
        // Scanning goes on at the second character after the closing quote.
        p = u + k + 1;
    }
    return n;
}

int parse_link_list(std::string_view bytes, ListStages stages, LinkTable& links) {
    ItemReader reader(bytes);
    int n = 0;
    if (stages.text) n = read_text_links(reader, links, n);
    if (stages.html) n = read_html_links(bytes.substr(reader.position()), links, n);
    return n;
}

}  // namespace pelmorand::reference
