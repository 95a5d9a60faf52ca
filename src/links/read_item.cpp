#include "links/read_item.h"

#include <cstring>

namespace pelmorand {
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

std::string quote_item(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace pelmorand
