#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmorand {

// The form in which a link may be handed to the browser, or nullopt when it must not be.
//
// Only web addresses pass: "http://" or "https://" (in any case; the scheme comes out in lower
// case) followed by a host, or a bare host that begins with "www.", which gets "http://" in
// front. The whole text must consist of the printable ASCII characters that web addresses use;
// blanks, control characters, bytes above 127 and the characters a shell or a badly written
// opener could act on (` | ; $ ' " \ < > ^ { }) make it no web address. Local paths, file://,
// javascript: and every other scheme are refused.
std::optional<std::string> web_address(std::string_view link);

}  // namespace pelmorand
