#include "links/read_item.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "links/byte_search.h"

namespace pelmorand {
namespace {

bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}
bool ends_item(char c) {
    return c == ',' || is_line_end(c);
}

}  // namespace

size_t BytesInMemory::read_at(uint64_t offset, char* out, size_t size) {
    if (offset >= bytes_.size()) return 0;
    const size_t n = std::min<uint64_t>(size, bytes_.size() - offset);
    std::memcpy(out, bytes_.data() + offset, n);
    return n;
}

ItemReader::ItemReader(std::string_view bytes)
    : data_(bytes.data()), end_(bytes.size()), source_ended_(true) {}

ItemReader::ItemReader(ByteSource& source, size_t buffer_size)
    : source_(&source),
      storage_(new char[std::max<size_t>(buffer_size, 2)]),
      capacity_(std::max<size_t>(buffer_size, 2)),
      data_(storage_.get()) {}

// The unread bytes move to the front of the buffer and more are read behind them, so `wanted`
// up to the buffer's size can be met.
bool ItemReader::refill(size_t wanted) {
    if (source_ == nullptr) return false;
    char* const buffer = storage_.get();
    std::memmove(buffer, buffer + pos_, end_ - pos_);
    base_ += pos_;
    end_ -= pos_;
    pos_ = 0;
    source_ended_ = false;
    while (end_ < wanted && end_ < capacity_) {
        const size_t n = source_->read_at(base_ + end_, buffer + end_, capacity_ - end_);
        if (n == 0) {
            source_ended_ = true;
            break;
        }
        end_ += n;
    }
    return end_ >= wanted;
}

// Forgets the bytes held and goes on reading at `offset`.
void ItemReader::drop_buffer_up_to(uint64_t offset) {
    base_ = offset;
    pos_ = end_ = 0;
}

bool ItemReader::at_end() {
    if (part_ != Part::Start) return false;
    skip_blanks();
    return !fill(1);
}

void ItemReader::skip_blanks() {
    while (fill(1)) {
        while (pos_ < end_ && is_blank(data_[pos_])) ++pos_;
        if (pos_ < end_) return;
    }
}

// Consumes the delimiter at pos_: a comma (with a line end that follows it after blanks), a
// CR LF, a lone CR or a lone LF. Blanks after a comma are skipped here; the next item would skip
// them anyway.
void ItemReader::skip_delimiter() {
    if (data_[pos_] == ',') {
        ++pos_;
        skip_blanks();
        if (!fill(1) || !is_line_end(data_[pos_])) return;
    }
    if (data_[pos_] == '\r') {
        ++pos_;
        if (fill(1) && data_[pos_] == '\n') ++pos_;
    } else if (data_[pos_] == '\n') {
        ++pos_;
    }
}

std::string ItemReader::read_text() {
    std::string item;
    append_text(item);
    return item;
}

std::string ItemReader::read_text(size_t keep_at_most) {
    std::string item;
    size_t budget = keep_at_most;
    if (append_part(item, budget)) return item;
    std::string dropped;
    for (;;) {
        dropped.clear();
        budget = kDefaultBufferSize;
        if (append_part(dropped, budget)) return item;
    }
}

void ItemReader::append_text(std::string& out) {
    size_t budget = SIZE_MAX;
    while (!append_part(out, budget)) {
    }
}

size_t ItemReader::append_lines_joined(std::string& out, size_t at_most) {
    const size_t before = out.size();
    size_t budget = at_most;
    while (budget > 0) {
        if (position() < inner_blanks_end_) {
            // Blanks that content follows on the same line.
            if (!fill(1)) break;  // the file shrank meanwhile
            append_run(out, budget,
                       std::min<uint64_t>(end_ - pos_, inner_blanks_end_ - position()));
            continue;
        }
        if (!fill(1)) break;
        if (is_line_end(data_[pos_])) {
            ++pos_;
            skip_blanks();  // the blanks that begin the next line
            continue;
        }
        const size_t stop = find_any<'\r', '\n'>(data_, pos_, end_);
        size_t content_end = stop;
        while (content_end > pos_ && is_blank(data_[content_end - 1])) --content_end;
        if (content_end > pos_) {
            append_run(out, budget, content_end - pos_);
            continue;
        }
        // Only blanks up to the line end or the end of the buffer.
        if (stop < end_) {
            pos_ = stop;  // blanks before a line end are left out with it
        } else {
            decide_blank_run(is_line_end);
        }
    }
    return out.size() - before;
}

// Appends the current item to `out`, at most `budget` bytes of it (the budget goes down by what
// was appended). Returns true when the item has ended and its delimiter is consumed, false when
// the budget ran out first; the next call goes on where this one stopped.
bool ItemReader::append_part(std::string& out, size_t& budget) {
    if (part_ == Part::Start) {
        skip_blanks();
        if (!fill(1)) return true;  // the end of the file: an empty item
        if (data_[pos_] == '"') {
            ++pos_;
            part_ = Part::Quoted;
        } else {
            part_ = Part::Rest;
        }
    }
    if (part_ == Part::Quoted) {
        if (!append_quoted(out, budget)) return false;
        part_ = Part::Rest;
    }
    if (!append_rest(out, budget)) return false;
    part_ = Part::Start;
    return true;
}

// Appends as much of the `run` bytes at pos_ as the budget allows; false when it could not take
// them all.
bool ItemReader::append_run(std::string& out, size_t& budget, size_t run) {
    const size_t take = std::min(run, budget);
    out.append(data_ + pos_, take);
    pos_ += take;
    budget -= take;
    return take == run;
}

// The inside of a quoted item, up to its closing quote (consumed) or a line end or the end of
// the file (left for the rest of the item).
bool ItemReader::append_quoted(std::string& out, size_t& budget) {
    for (;;) {
        if (!fill(1)) return true;
        const size_t stop = find_any<'"', '\r', '\n'>(data_, pos_, end_);
        if (!append_run(out, budget, stop - pos_)) return false;
        if (pos_ == end_) continue;
        if (data_[pos_] != '"') return true;  // a line end: the closing quote is missing
        if (fill(2) && data_[pos_ + 1] == '"') {
            if (budget == 0) return false;
            out += '"';
            --budget;
            pos_ += 2;
            continue;
        }
        ++pos_;  // the closing quote
        return true;
    }
}

// The unquoted item, or what follows a closing quote up to the delimiter, without the blanks at
// its end; consumes the delimiter.
bool ItemReader::append_rest(std::string& out, size_t& budget) {
    for (;;) {
        if (position() < inner_blanks_end_) {
            if (!fill(1)) return true;  // the file shrank meanwhile
            if (!append_run(out, budget,
                            std::min<uint64_t>(end_ - pos_, inner_blanks_end_ - position())))
                return false;
            continue;
        }
        if (!fill(1)) return true;  // the end of the file ends the item
        const size_t stop = find_any<',', '\r', '\n'>(data_, pos_, end_);
        size_t trimmed = stop;
        while (trimmed > pos_ && is_blank(data_[trimmed - 1])) --trimmed;
        if (!append_run(out, budget, trimmed - pos_)) return false;
        if (stop < end_) {
            pos_ = stop;
            skip_delimiter();
            return true;
        }
        // Blanks up to the end of the buffer, if any: whether they belong to the item depends on
        // what follows them.
        if (pos_ < end_) decide_blank_run(ends_item);
    }
}

void ItemReader::decide_blank_run(bool (*ends)(char)) {
    fill(end_ - pos_ + 1);
    size_t i = pos_;
    while (i < end_ && is_blank(data_[i])) ++i;
    if (i < end_) {
        if (ends(data_[i])) {
            pos_ = i;
        } else {
            inner_blanks_end_ = base_ + i;
        }
        return;
    }
    if (source_ended_ || source_ == nullptr) {
        pos_ = end_;  // blanks at the end of the file
        return;
    }
    // The run is longer than the buffer: look past it without holding it.
    uint64_t offset = base_ + end_;
    char ahead[4096];
    for (;;) {
        const size_t n = source_->read_at(offset, ahead, sizeof ahead);
        if (n == 0) {
            drop_buffer_up_to(offset);
            return;
        }
        for (size_t k = 0; k < n; ++k) {
            if (is_blank(ahead[k])) continue;
            if (ends(ahead[k])) {
                drop_buffer_up_to(offset + k);
            } else {
                inner_blanks_end_ = offset + k;
            }
            return;
        }
        offset += n;
    }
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

bool item_needs_quotes(std::string_view text) {
    if (text.empty()) return false;
    return text.find(',') != std::string_view::npos || is_blank(text.front()) ||
           is_blank(text.back()) || text.front() == '"';
}

std::string item_as_written(std::string_view text) {
    return item_needs_quotes(text) ? quote_item(text) : std::string(text);
}

}  // namespace pelmorand
