#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmorand {

// The program's texts are 8-bit: UTF-8 on this system, Windows-1252 in files that come from
// older installations. These helpers tell the two apart and convert.

// The code point of valid UTF-8 at text[i], moving i past it; nullopt (i unchanged) when the
// bytes there are no UTF-8: an overlong form, a surrogate, a value beyond Unicode, a cut sequence.
std::optional<char32_t> next_code_point(std::string_view text, size_t& i);

bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t c);

// The character a Windows-1252 byte stands for; nullopt for the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::optional<char32_t> windows1252_char(unsigned char byte);

}  // namespace pelmorand
