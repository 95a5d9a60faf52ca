#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pelmorand {

class WebAddress;

// The one web-address rule (links/web_address.h says what it accepts and how it encodes), as the
// only way to make a WebAddress. Declared here so that the type can name it; defined by the links
// layer.
std::optional<WebAddress> checked_web_address(std::string_view link);

// A web address that passed the rule: printable ASCII, http or https, safe to hand to an opener as
// one argument. Only the rule makes one, so a backend that is given one opens it as it is.
class WebAddress {
public:
    const std::string& text() const { return text_; }
    friend bool operator==(const WebAddress&, const WebAddress&) = default;

private:
    explicit WebAddress(std::string text) : text_(std::move(text)) {}
    friend std::optional<WebAddress> checked_web_address(std::string_view link);

    std::string text_;
};

}  // namespace pelmorand
