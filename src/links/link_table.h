#pragma once

#include <array>
#include <string>

namespace pelmorand {

// At most this many links are read from a list; every stage stops there.
inline constexpr int kMaxLinks = 100;

// The link table: entries 1..n hold the links of a load, entry 0 is never used.
using LinkTable = std::array<std::string, kMaxLinks + 1>;

}  // namespace pelmorand
