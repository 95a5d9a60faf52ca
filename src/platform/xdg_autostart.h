#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/login_start.h"

namespace pelmorand {

// The name of the program's autostart entry, as the desktop entry it stands for is named.
inline constexpr const char* kAutostartEntryName = "org.pelmorand.Pelmorand.desktop";

// The Exec value that runs `program` with no arguments, quoted and escaped as desktop entries ask:
// a path with blanks, quotes, '$', '\', '%' or a line break runs as it is. A path with '%' is run
// through /bin/sh as its $0 (see the definition for why).
std::string desktop_entry_exec(const std::string& program);

// What the autostart entry at `path` says; a value the desktop entry rules would read back.
struct AutostartEntryRead {
    bool present = false;  // a regular file stands there and could be read
    bool starts = false;   // present, and neither hidden nor switched off in GNOME's key
    std::string exec;      // its Exec value as written, "" when none
};
AutostartEntryRead read_autostart_entry(const std::string& path);

// Whether an entry's Exec value (as read) runs `program`: the value written for it, or a first
// argument that names the same file (a bare name through PATH).
bool exec_runs_program(const std::string& exec, const std::string& program);

// Why `program` cannot be started at login from an autostart entry; "" when it can: a path that
// is empty or not a full path (the program's own could not be told), that is not UTF-8 (the
// desktops' readers refuse such an entry), or that holds a backslash (systemd's autostart reads
// its escape otherwise than GLib does, and would start nothing).
std::string autostart_program_problem(const std::string& program);

// The start at login of the freedesktop.org autostart rules: an entry in
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart) that runs `program`, the program's own
// full path. The folder is made (0700) when missing and refused when another user could write it;
// the entry is the user's alone (0600) whatever the umask, since the desktop runs what it says.
// An entry that runs another program, or none, does not count as the program's start at login.
class XdgAutostart final : public LoginStart {
public:
    explicit XdgAutostart(std::string program) : program_(std::move(program)) {}

    bool enabled() const override;
    bool set_enabled(bool enabled, std::string& error) override;
    std::string problem() const override { return autostart_program_problem(program_); }

    // Where the entry is looked for; nullopt (with the reason in `problem`) without a home folder.
    static std::optional<std::string> entry_path(std::string& problem);
    // The bytes of the entry that starts `program`.
    static std::string entry_text(const std::string& program);

private:
    std::string program_;
};

}  // namespace pelmorand
