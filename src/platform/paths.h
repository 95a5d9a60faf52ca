#pragma once

#include <string>

namespace pelmorand {

// The program's files are named by folder and file name; the separator is the platform's. A file
// in no folder ("", see writable_data_folder) has no path: "", which no read or write accepts.
std::string join_path(const std::string& folder, const std::string& file_name);

}  // namespace pelmorand
