#pragma once

#include <string>

namespace pelmorand {

// Where the program's own files are.
class ProgramFiles {
public:
    ProgramFiles() = default;
    virtual ~ProgramFiles() = default;
    ProgramFiles(const ProgramFiles&) = delete;
    ProgramFiles& operator=(const ProgramFiles&) = delete;

    // The folder that holds the program file, without a trailing separator.
    virtual std::string program_folder() = 0;
};

}  // namespace pelmorand
