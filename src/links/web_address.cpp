#include "links/web_address.h"

#include <idn2.h>

#include <array>
#include <cstdint>

#include "links/link_list.h"
#include "platform/text_encoding.h"

namespace pelmorand {
namespace {

// The link as UTF-8 without control characters, or nullopt. Text that is no valid UTF-8 is
// read as Windows-1252.
std::optional<std::string> as_utf8_without_controls(std::string_view link) {
    const auto is_control = [](char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); };
    bool valid = true;
    for (size_t i = 0; i < link.size();) {
        const std::optional<char32_t> c = next_code_point(link, i);
        if (!c) {
            valid = false;
            break;
        }
        if (is_control(*c)) return std::nullopt;
    }
    if (valid) return std::string(link);

    std::string text;
    for (const char byte : link) {
        const auto b = static_cast<unsigned char>(byte);
        const std::optional<char32_t> c = windows1252_char(b);
        if (!c || is_control(*c)) return std::nullopt;
        append_utf8(text, *c);
    }
    return text;
}

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

void append_escape(std::string& out, unsigned char byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += '%';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// Userinfo, path, query and fragment with every byte percent-encoded that is not plainly part
// of an address: letters, digits, - . _ ~ and the delimiters / ? # & = : @ + , stay, and so do
// escapes already there. `in_fragment`: a "#" is text, no delimiter.
std::string percent_encoded(std::string_view text, bool in_fragment = false) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool escape_already =
            c == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2]);
        const bool delimiter = std::string_view("-._~/?&=:@+,").find(c) != std::string_view::npos ||
                               (c == '#' && !in_fragment);
        if (is_ascii_alnum(c) || delimiter || escape_already) {
            out += c;
            in_fragment = in_fragment || c == '#';
        } else {
            append_escape(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

// A host name of letters, digits, "-", "_" and dots, as DNS and the hosts file know them.
bool is_ascii_host_name(std::string_view host) {
    if (host.empty() || host.front() == '.') return false;
    for (const char c : host) {
        if (!is_ascii_alnum(c) && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

// An IPv6 literal between brackets.
bool is_ip_literal(std::string_view host) {
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    for (const char c : host.substr(1, host.size() - 2)) {
        if (!is_hex(c) && c != ':' && c != '.') return false;
    }
    return true;
}

// The host as an address carries it (an international name in its IDNA form), or nullopt.
std::optional<std::string> address_host(std::string_view host) {
    if (is_ascii(host)) {
        if (is_ascii_host_name(host) || is_ip_literal(host)) return std::string(host);
        return std::nullopt;
    }
    const std::string name(host);
    uint8_t* lookup_name = nullptr;
    const int result = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(name.c_str()), &lookup_name,
                                      IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    if (result != IDN2_OK || lookup_name == nullptr) return std::nullopt;
    std::string ascii(reinterpret_cast<const char*>(lookup_name));
    idn2_free(lookup_name);
    if (!is_ascii_host_name(ascii)) return std::nullopt;
    return ascii;
}

bool is_port(std::string_view port) {
    if (port.size() > 5) return false;
    unsigned value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_lower(text.substr(0, prefix.size())) == prefix;
}

// Without the blanks, tabs and line ends around it (a list line's CR, say).
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kAround = " \t\r\n";
    const size_t first = text.find_first_not_of(kAround);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kAround) - first + 1);
}

}  // namespace

std::optional<std::string> web_address(std::string_view link) {
    const std::optional<std::string> utf8 = as_utf8_without_controls(trimmed(link));
    if (!utf8) return std::nullopt;
    const std::string_view text = *utf8;

    std::string scheme;
    std::string_view rest;
    bool bare_www = false;
    for (const std::string_view known : {std::string_view("http://"), std::string_view("https://")}) {
        if (starts_with_ignoring_case(text, known)) {
            scheme = known;
            rest = text.substr(known.size());
        }
    }
    if (scheme.empty()) {
        if (!starts_with_ignoring_case(text, "www.")) return std::nullopt;
        scheme = "http://";
        rest = text;
        bare_www = true;
    }

    const size_t authority_end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authority_end);
    const std::string_view path =
        authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

    const size_t at = authority.rfind('@');
    const std::string_view user =
        at == std::string_view::npos ? std::string_view() : authority.substr(0, at);
    const std::string_view host_and_port =
        at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (bare_www && at != std::string_view::npos) return std::nullopt;  // "www.x@y" names y

    const size_t port_colon = host_and_port.rfind(':');
    const bool has_port = port_colon != std::string_view::npos &&
                          host_and_port.find(']', port_colon) == std::string_view::npos;
    const std::string_view host = has_port ? host_and_port.substr(0, port_colon) : host_and_port;
    const std::string_view port =
        has_port ? host_and_port.substr(port_colon + 1) : std::string_view();
    if (has_port && !is_port(port)) return std::nullopt;
    if (bare_www && host.size() <= 4) return std::nullopt;  // "www." names no host

    const std::optional<std::string> ascii_host = address_host(host);
    if (!ascii_host) return std::nullopt;

    std::string address = scheme;
    if (at != std::string_view::npos) {
        // An "@" inside the user part would be read as its end.
        std::string safe_user;
        for (const char c : percent_encoded(user)) {
            if (c == '@') {
                append_escape(safe_user, '@');
            } else {
                safe_user += c;
            }
        }
        address += safe_user + "@";
    }
    address += *ascii_host;
    if (has_port) {
        address += ':';
        address += port;
    }
    address += percent_encoded(path);
    return address;
}

std::optional<WebAddress> checked_web_address(std::string_view link) {
    std::optional<std::string> address = web_address(link);
    if (!address) return std::nullopt;
    return WebAddress(std::move(*address));
}

}  // namespace pelmorand
