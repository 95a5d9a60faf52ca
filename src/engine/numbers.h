#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace pelmorand {

// A number that does not fit the integer it is converted to.
class OverflowError : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// The number a text begins with, the way the settings boxes are read: blanks, tabs and line
// feeds are skipped wherever they stand; then sign, digits, "." and an exponent; "&H" and "&O"
// prefixes read hexadecimal and octal integers. No leading number gives 0.
double text_value(std::string_view text);

// Round to nearest, ties to even; OverflowError outside the target range.
int16_t to_int16(double x);
int32_t to_int32(double x);
// Narrowing of a 32-bit integer: the range check only.
int16_t to_int16(int32_t x);

// to_int16 that gives the nearest end of the 16-bit range instead of an overflow.
int16_t to_int16_clamped(double x);

}  // namespace pelmorand
