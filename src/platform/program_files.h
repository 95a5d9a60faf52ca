#pragma once

#include <string>

#include "platform/capability.h"

namespace pelmorand {

// Where the program's own files are.
class ProgramFiles : public Capability {
public:
    // The folder that holds the program file, without a trailing separator.
    virtual std::string program_folder() = 0;
};

}  // namespace pelmorand
