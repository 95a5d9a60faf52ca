#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_source.h"

namespace pelmorand {

// The blanks of the program's text files: spaces and tabs.
inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Bytes held in memory, read as a ByteSource (the view must outlive it).
class BytesInMemory final : public ByteSource {
public:
    explicit BytesInMemory(std::string_view bytes) : bytes_(bytes) {}
    size_t read_at(uint64_t offset, char* out, size_t size) override;

private:
    std::string_view bytes_;
};

// Reads the program's text files (link lists, surf.ini) as a sequence of items: an item ends at
// a comma or a line end, blanks before it are skipped, an item that starts with a double quote
// runs to the next double quote (both dropped, commas inside kept), a blank line is an empty item.
//
// The finer points, chosen so that files written by hand or on another system read as their
// author meant and so that every text written by quote_item() reads back unchanged:
// - Blanks are spaces and tabs.
// - A line end is CR LF, a lone LF or a lone CR.
// - Blanks at the end of an item that does not begin with a quote are dropped; a double quote
//   inside such an item is an ordinary character.
// - Inside quotes, two double quotes in a row stand for one quote character. A quoted item also
//   ends at a line end when its closing quote is missing, so one broken line cannot swallow the
//   rest of the file.
// - Characters between the closing quote and the delimiter are kept, appended to the item
//   without their trailing blanks.
// - A comma followed (after blanks) by a line end is one delimiter: a trailing comma on a line
//   does not make an empty item.
// - The file is at its end when nothing but blanks is left, so a last line end followed only by
//   blanks gives no extra empty item.
// - Bytes are taken as they are, whatever their code page.
//
// The reader works on bytes in memory, or streams a ByteSource through a buffer of a fixed size:
// an item, a quote or a line end split between two fills reads as if the file were whole, and
// the reader's memory does not grow with the file (a run of blanks longer than the buffer is
// looked past, not held).
class ItemReader {
public:
    static constexpr size_t kDefaultBufferSize = 64 * 1024;

    explicit ItemReader(std::string_view bytes);
    // Streams `source` from offset 0; `buffer_size` (at least 2) is for tests and fuzzing.
    explicit ItemReader(ByteSource& source, size_t buffer_size = kDefaultBufferSize);

    // Whether only blanks are left. Skips the blanks before the next item, which every read
    // skips anyway.
    bool at_end();
    // The next item as text; an empty text at the end of the file.
    std::string read_text();
    // The next item, of which only the first `keep_at_most` bytes are kept; the rest of it is
    // read and dropped, so one huge line costs no memory.
    std::string read_text(size_t keep_at_most);
    // The next item appended to `out`, which saves a copy where items are joined.
    void append_text(std::string& out);
    // The bytes from here on as they stand, commas and quotes included, with every line end
    // left out together with the blanks directly before and after it (so text that was wrapped
    // onto an indented next line reads as one line). Appended to `out` up to `at_most` bytes at a
    // time; returns the number of bytes appended: 0 only at the end of the file. Once called,
    // read only this way.
    size_t append_lines_joined(std::string& out, size_t at_most);
    // The next item as a decimal integer (optional sign, digits) with blanks around it; nullopt
    // (the item is consumed) when it is empty, not a whole number or beyond 64 bits.
    std::optional<int64_t> read_number();

    // Offset of the next unread byte.
    uint64_t position() const { return base_ + pos_; }

private:
    enum class Part { Start, Quoted, Rest };

    // Makes at least `wanted` unread bytes available unless the source ends first; returns
    // whether it did. Called several times an item, so the test that needs no read is inline.
    bool fill(size_t wanted) { return end_ - pos_ >= wanted || refill(wanted); }
    bool refill(size_t wanted);
    void skip_blanks();
    void skip_delimiter();
    bool append_part(std::string& out, size_t& budget);
    bool append_run(std::string& out, size_t& budget, size_t run);
    bool append_quoted(std::string& out, size_t& budget);
    bool append_rest(std::string& out, size_t& budget);
    // Called with nothing but blanks from pos_ to the end of the buffer: blanks that `ends`
    // follows, or the end of the file, are skipped; blanks followed by anything else are marked
    // as kept (inner_blanks_end_).
    void decide_blank_run(bool (*ends)(char));
    void drop_buffer_up_to(uint64_t offset);

    ByteSource* source_ = nullptr;
    std::unique_ptr<char[]> storage_;
    size_t capacity_ = 0;
    const char* data_ = nullptr;
    size_t pos_ = 0;             // next unread byte in data_
    size_t end_ = 0;             // end of the bytes held in data_
    uint64_t base_ = 0;          // offset in the source of data_[0]
    bool source_ended_ = false;  // the last fill reached the end of the source
    // Blanks up to this offset lie inside the current item (a non-blank follows them).
    uint64_t inner_blanks_end_ = 0;
    Part part_ = Part::Start;
};

// `text` between double quotes with its own quotes doubled: the form in which a text that holds a
// comma, begins or ends with a blank, or begins with a quote is written so that ItemReader reads
// it back unchanged. Line ends inside `text` cannot be kept (they end an item).
std::string quote_item(std::string_view text);

// Whether ItemReader would give `text` back other than it stands: it ends an item at a comma,
// skips blanks in front of an item, drops them at its end and takes a leading double quote for
// the start of a quoted item.
bool item_needs_quotes(std::string_view text);

// `text` as it is written as one item of a file so that ItemReader reads it back unchanged:
// as it stands where that works, else quote_item(text).
std::string item_as_written(std::string_view text);

}  // namespace pelmorand
