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

    ProgramUnderTest();
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    const std::string& folder() const { return folder_; }
    void write_file(const std::string& name, const std::string& bytes) const;
    std::optional<std::string> read_file(const std::string& name) const;

    // How the program is started; the defaults give a normal start on the test display.
    struct Launch {
        std::optional<std::string> display;          // nullopt: the test display; "": no DISPLAY
        std::vector<std::string> extra_environment;  // "NAME=value" entries added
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
    pid_t pid_ = -1;
    int exit_status_ = 0;
};

}  // namespace pelmorand::e2e
