#pragma once

#include <cstdint>
#include <string_view>

namespace pelmorand {

class Browser;
class RandomSource;

// The table index (1..count, at most 100) of the next link to open: a random pick that repeats
// while it hits `last_index`, so the same link is not opened twice in a row when there are two
// or more. A table of 0 or 1 links gives 1.
int32_t pick_next_link(int32_t count, int32_t last_index, RandomSource& random);

// Opens `link` in the default browser when it is a web address (see web_address()); anything
// else is never handed over. Returns whether the browser was asked to open it.
bool open_link(Browser& browser, std::string_view link);

}  // namespace pelmorand
