#pragma once

#include <string>

#include "platform/login_start.h"

namespace pelmorand {

// Start at login on Windows: a value under HKCU\Software\Microsoft\Windows\CurrentVersion\Run
// whose data is the program's quoted path, which the shell runs when the user logs in. The
// registry is the truth: a value the user removed, or switched off in Task Manager's Startup page
// (StartupApproved), reads as off; switching on clears Task Manager's switch-off.
class Win32LoginStart final : public LoginStart {
public:
    static constexpr const wchar_t* kValueName = L"Pelmorand";

    // `program` is the executable's full path (UTF-8); `value_name` the Run value's name.
    explicit Win32LoginStart(std::string program, std::wstring value_name = kValueName);

    bool enabled() const override;
    bool set_enabled(bool enabled, std::string& error) override;

    // The Run value's data for `program`: the path between double quotes, so that a path with
    // blanks starts the program and nothing else.
    static std::wstring command_for(const std::string& program);
    // The full path of the running executable (GetModuleFileNameW), UTF-8; "" when it cannot be
    // read.
    static std::string running_program();

private:
    std::string program_;
    std::wstring value_name_;
};

}  // namespace pelmorand
