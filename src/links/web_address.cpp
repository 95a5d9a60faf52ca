#include "links/web_address.h"

#include "links/link_list.h"

namespace pelmorand {
namespace {

// Letters, digits and the punctuation of web addresses (RFC 3986) less the characters a shell
// gives a meaning to: ; $ ' are valid in addresses but rare, and refusing them costs little.
bool allowed_character(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::string_view("-._~:/?#[]@!&()*+,=%").find(c) != std::string_view::npos;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_lower(text.substr(0, prefix.size())) == prefix;
}

// The host part, up to the first "/", "?" or "#", must not be empty.
bool has_host(std::string_view rest) {
    const size_t end = rest.find_first_of("/?#");
    return (end == std::string_view::npos ? rest.size() : end) > 0;
}

}  // namespace

std::optional<std::string> web_address(std::string_view link) {
    for (const char c : link) {
        if (!allowed_character(c)) return std::nullopt;
    }
    for (const std::string_view scheme :
         {std::string_view("http://"), std::string_view("https://")}) {
        if (starts_with_ignoring_case(link, scheme)) {
            const std::string_view rest = link.substr(scheme.size());
            if (!has_host(rest)) return std::nullopt;
            return std::string(scheme) + std::string(rest);
        }
    }
    if (starts_with_ignoring_case(link, "www.") && has_host(link.substr(4))) {
        return "http://" + std::string(link);
    }
    return std::nullopt;
}

}  // namespace pelmorand
