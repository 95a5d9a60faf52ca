#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmorand {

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
class ItemReader {
public:
    explicit ItemReader(std::string_view bytes) : bytes_(bytes) {}

    bool at_end() const;
    // The next item as text; an empty text at the end of the file.
    std::string read_text();
    // The next item appended to `out`, which saves a copy where items are joined.
    void append_text(std::string& out);
    // The next item as a decimal integer (optional sign, digits) with blanks around it; nullopt
    // (the item is consumed) when it is empty, not a whole number or beyond 64 bits.
    std::optional<int64_t> read_number();

    // Offset of the next unread byte.
    size_t position() const { return pos_; }

private:
    void skip_delimiter();

    std::string_view bytes_;
    size_t pos_ = 0;
};

// `text` between double quotes with its own quotes doubled: the form in which a text that holds a
// comma, begins or ends with a blank, or begins with a quote is written so that ItemReader reads
// it back unchanged. Line ends inside `text` cannot be kept (they end an item).
std::string quote_item(std::string_view text);

}  // namespace pelmorand
