#pragma once

#include <string>

namespace pelmorand {

// Where the files the program writes (surf.ini, convert.txt) live: the program folder when it is
// writable, else the user's configuration folder ($XDG_CONFIG_HOME/pelmorand, else
// ~/.config/pelmorand), created on demand. Without a trailing separator.
std::string writable_data_folder(const std::string& program_folder);

}  // namespace pelmorand
