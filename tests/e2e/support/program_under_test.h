#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "pelmorand/version.h"

namespace pelmorand::e2e {

// The main window's title, by which the tests find it on the display.
inline constexpr const char* kMainWindowTitle = pelmorand::kWindowTitle;

// The folder of the recording xdg-open stub, to put first on PATH.
std::string stub_bin_folder();

// Lines as a text file from Windows holds them: each one ends in CR LF.
std::string crlf_text(const std::vector<std::string>& lines);

// The real program, copied with its resource files into a temporary program folder of its own,
// started as a child process on the test display with the recording xdg-open first on PATH.
// The destructor ends the program and removes the folder; when the test has failed it prints
// the program's output first.
class ProgramUnderTest {
public:
    // The built program, or "" when this build has none.
    static std::string built_program();

    // Copies the built program and the resource files into the program folder.
    ProgramUnderTest();
    // Runs `installed_program` where it lies, with its own files wherever it finds them; the
    // temporary folder holds only the user's home, the runtime folder and the logs.
    explicit ProgramUnderTest(const std::string& installed_program);
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    const std::string& folder() const { return folder_; }
    const std::string& program() const { return program_; }
    // Where the program finds the user's configuration folder: XDG_CONFIG_HOME as started.
    std::string config_folder() const { return folder_ + "/home/.config"; }
    void write_file(const std::string& name, const std::string& bytes) const;
    std::optional<std::string> read_file(const std::string& name) const;

    // How the program is started; the defaults give a normal start on the test display.
    struct Launch {
        std::optional<std::string> display;          // nullopt: the test display; "": no DISPLAY
        std::vector<std::string> extra_environment;  // "NAME=value" entries added or replaced
        std::vector<std::string> arguments;          // after the program's name
        // Runs the program as this user, with the user's own group and no others (the tests run
        // as root, whom permission bits do not stop); nullopt: as the test process runs.
        std::optional<uid_t> as_user;
        // The most files the program may hold open (ulimit -n); nullopt: as the test process.
        std::optional<unsigned long> open_files_limit;
    };
    void start() { start(Launch{}); }
    void start(const Launch& launch);
    void stop();                                      // SIGTERM, then SIGKILL after 5 s
    bool running();                                   // false once it has ended
    int exit_status() const { return exit_status_; }  // as waitpid reports it, once ended
    pid_t pid() const { return pid_; }                // -1 before the start and once ended

    std::vector<std::string> opened_urls() const;  // what the xdg-open stub recorded
    std::string output() const;                    // the program's stdout and stderr

private:
    std::string folder_;
    std::string program_;  // the program file that start() runs
    pid_t pid_ = -1;
    int exit_status_ = 0;
};

}  // namespace pelmorand::e2e
