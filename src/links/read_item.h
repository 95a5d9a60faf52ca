#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmorand {

// Reads the program's text files (link lists, surf.ini) as a sequence of items: an item ends at
// a comma or a line end, blanks before it are skipped, an item that starts with a double quote
// runs to the next double quote (both dropped, commas inside kept), a blank line is an empty item.
class ItemReader {
public:
    explicit ItemReader(std::string_view bytes) : bytes_(bytes) {}

    bool at_end() const;
    // The next item as text.
    std::string read_text();
    // The next item as a decimal integer with blanks around it; nullopt (the item is consumed)
    // when it is not a whole number.
    std::optional<int64_t> read_number();

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

}  // namespace pelmorand
