#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmorand {

// The "Help" window without its widgets: the lines of ger.tut from the program folder, one list
// entry per line, in file order and each exactly as it stands.
class HelpWindowModel {
public:
    static constexpr const char* kFileName = "ger.tut";

    // Reads ger.tut anew. A missing or unreadable file gives an empty list.
    void load(const std::string& program_folder);

    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// Splits a text into its lines. CR LF ends a line, and so do a lone LF (a file saved by a Linux
// editor) and a lone CR; the line end is not part of the line. A blank line gives an empty entry,
// a last line without a line end is kept, and a text that ends in a line end has no empty line
// after it.
std::vector<std::string> split_lines(std::string_view text);

// The help file and the settings are 8-bit text: UTF-8 on this system, Windows-1252 in files
// that come from older installations. Valid UTF-8 is returned unchanged; anything else is read
// as Windows-1252 and converted, so every byte shows as the character it was written as.
std::string to_display_utf8(std::string_view text);

}  // namespace pelmorand
