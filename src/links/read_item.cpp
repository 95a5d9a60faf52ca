#include "links/read_item.h"

namespace pelmorand {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }
bool ends_item(char c) { return c == ',' || is_line_end(c); }

void drop_trailing_blanks(std::string& text) {
    size_t n = text.size();
    while (n > 0 && is_blank(text[n - 1])) --n;
    text.resize(n);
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
    const size_t size = bytes_.size();
    while (pos_ < size && is_blank(bytes_[pos_])) ++pos_;

    std::string item;
    if (pos_ < size && bytes_[pos_] == '"') {
        ++pos_;
        while (pos_ < size && !is_line_end(bytes_[pos_])) {
            const char c = bytes_[pos_];
            if (c == '"') {
                if (pos_ + 1 < size && bytes_[pos_ + 1] == '"') {
                    item += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;  // the closing quote
                break;
            }
            item += c;
            ++pos_;
        }
    }
    // The unquoted item, or what follows a closing quote up to the delimiter.
    const size_t start = pos_;
    while (pos_ < size && !ends_item(bytes_[pos_])) ++pos_;
    std::string tail(bytes_.substr(start, pos_ - start));
    drop_trailing_blanks(tail);
    item += tail;

    skip_delimiter();
    return item;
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
