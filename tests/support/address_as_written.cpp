#include "tests/support/address_as_written.h"

#include <idn2.h>

#include <algorithm>

namespace pelmorand {
namespace {

int hex_value(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

std::string percent_decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string address_as_written(const std::string& address) {
    const size_t scheme_end = address.find("://");
    if (scheme_end == std::string::npos) {
        return percent_decoded(address);
    }
    const size_t host_start = scheme_end + 3;
    const size_t host_end = std::min(address.find_first_of("/?#:", host_start), address.size());
    const std::string host = address.substr(host_start, host_end - host_start);
    char* unicode = nullptr;
    std::string decoded_host = host;
    if (idn2_to_unicode_8z8z(host.c_str(), &unicode, 0) == IDN2_OK && unicode != nullptr) {
        decoded_host = unicode;
    }
    idn2_free(unicode);
    return address.substr(0, host_start) + decoded_host + percent_decoded(address.substr(host_end));
}

}  // namespace pelmorand
