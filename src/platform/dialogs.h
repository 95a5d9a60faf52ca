#pragma once

#include <string>
#include <vector>

#include "platform/capability.h"

namespace pelmorand {

// One entry of an open-file dialog's type list: "HTML (*.htm;*.html)", say.
struct FileFilter {
    std::string description;            // as the list shows it
    std::vector<std::string> patterns;  // "*.htm", "*.html"; none means every file
    bool operator==(const FileFilter&) const = default;
};

// The system's modal dialogs. Each returns when the user has closed it.
class Dialogs : public Capability {
public:
    // A message with an OK button only and no icon. A lone CR in `text` is a line break.
    virtual void message_box(const std::string& text, const std::string& title) = 0;
    // An open-file dialog listing `filters`, the first one in force. Returns the chosen file's
    // full path, or "" when cancelled.
    virtual std::string open_file(const std::vector<FileFilter>& filters) = 0;
};

}  // namespace pelmorand
