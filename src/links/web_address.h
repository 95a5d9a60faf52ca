#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/checked_web_address.h"

namespace pelmorand {

// The one rule for what may reach the browser: the address to hand over, as printable ASCII, or
// nullopt when the link is no web address.
//
// A web address is "http://" or "https://" (in any case; the scheme comes out in lower case)
// followed by a host, or a bare host that begins with "www.", which gets "http://" in front.
// Blanks, tabs and line ends around the link are dropped. Everything else of a web address is kept and made safe to
// pass on as one argument:
//  - an international host name becomes its IDNA (punycode) form;
//  - non-ASCII characters elsewhere are percent-encoded as UTF-8 (a link that is not valid
//    UTF-8 is read as Windows-1252, the encoding of lists written on older Windows systems);
//  - blanks, characters that are not allowed in addresses (" < > \ ^ ` { | } and brackets
//    outside the host) and the characters a shell would act on ($ ' ; ! ( ) *) are
//    percent-encoded, as is a "%" that starts no escape; existing escapes are kept.
// The characters that give an address its structure (/ ? # & = : @ + , ~) stay as they are.
// Refused: other schemes (file:, javascript:, ftp: …), local paths, an address without a host,
// a host that is no host name (a blank, "$", a bad IDNA name, a port that is not a number), and
// any control character.
std::optional<std::string> web_address(std::string_view link);
// The same rule, as the checked type that Browser::open takes (declared with the type).

}  // namespace pelmorand
