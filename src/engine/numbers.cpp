#include "engine/numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace pelmorand {
namespace {

bool is_skipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "&H…" and "&O…": an unsigned integer in base 16 or 8, up to the first other character.
double radix_value(const std::string& s, size_t pos, int base) {
    double value = 0;
    for (; pos < s.size(); ++pos) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[pos])));
        int digit = -1;
        if (is_digit(c)) {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        }
        if (digit < 0 || digit >= base) {
            break;
        }
        value = value * base + digit;
    }
    return value;
}

double checked_round(double x, double low, double high) {
    const double r = std::nearbyint(x);  // the default rounding mode: ties to even
    if (!(r >= low && r <= high)) {      // NaN fails too
        throw OverflowError("number out of range");
    }
    return r;
}

}  // namespace

double text_value(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (!is_skipped(c)) {
            s.push_back(c);
        }
    }
    if (s.size() >= 2 && s[0] == '&') {
        const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(s[1])));
        if (kind == 'H') {
            return radix_value(s, 2, 16);
        }
        if (kind == 'O') {
            return radix_value(s, 2, 8);
        }
        return 0;
    }

    // Collect the longest prefix that forms a number; the sign is applied afterwards because
    // from_chars takes no '+'.
    size_t pos = 0;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        negative = s[pos] == '-';
        ++pos;
    }
    std::string number;
    size_t digits = 0;
    for (; pos < s.size() && is_digit(s[pos]); ++pos, ++digits) {
        number.push_back(s[pos]);
    }
    if (pos < s.size() && s[pos] == '.') {
        number.push_back('.');
        for (++pos; pos < s.size() && is_digit(s[pos]); ++pos, ++digits) {
            number.push_back(s[pos]);
        }
    }
    if (digits == 0) {
        return 0;
    }
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        size_t exp_pos = pos + 1;
        std::string exponent = "e";
        if (exp_pos < s.size() && (s[exp_pos] == '+' || s[exp_pos] == '-')) {
            exponent.push_back(s[exp_pos]);
            ++exp_pos;
        }
        size_t exp_digits = 0;
        for (; exp_pos < s.size() && is_digit(s[exp_pos]); ++exp_pos, ++exp_digits) {
            exponent.push_back(s[exp_pos]);
        }
        if (exp_digits > 0) {
            number += exponent;
        }
    }
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Either far too large or far too small to represent: infinity or zero.
        const bool tiny = number.find("e-") != std::string::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

int16_t to_int16(double x) { return static_cast<int16_t>(checked_round(x, -32768.0, 32767.0)); }

int32_t to_int32(double x) {
    return static_cast<int32_t>(checked_round(x, -2147483648.0, 2147483647.0));
}

int16_t to_int16(int32_t x) {
    if (x < std::numeric_limits<int16_t>::min() || x > std::numeric_limits<int16_t>::max()) {
        throw OverflowError("number out of range");
    }
    return static_cast<int16_t>(x);
}

int16_t to_int16_clamped(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    const double r = std::nearbyint(x);
    if (r < -32768.0) {
        return std::numeric_limits<int16_t>::min();
    }
    if (r > 32767.0) {
        return std::numeric_limits<int16_t>::max();
    }
    return static_cast<int16_t>(r);
}

}  // namespace pelmorand
