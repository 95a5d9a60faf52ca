#pragma once

#include <string>

namespace pelmorand {

// An address the web-address rule handed over, read back as a person wrote it: the host's IDNA
// form decoded to Unicode, every percent escape after the host decoded to its byte. The scheme
// stays as it is (the rule writes it in lower case).
std::string address_as_written(const std::string& address);

}  // namespace pelmorand
