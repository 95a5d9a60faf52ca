#pragma once

#include <string>

namespace pelmorand {

// The program's files are named by folder and file name; the separator is the platform's.
std::string join_path(const std::string& folder, const std::string& file_name);

}  // namespace pelmorand
