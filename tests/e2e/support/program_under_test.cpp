#include "tests/e2e/support/program_under_test.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace fs = std::filesystem;

namespace {

// The Windows build's tests run pelmorand.exe through an emulator (Wine).
#ifndef PELMORAND_E2E_PROGRAM_NAME
#define PELMORAND_E2E_PROGRAM_NAME "pelmorand"
#endif
#ifndef PELMORAND_E2E_EMULATOR
#define PELMORAND_E2E_EMULATOR ""
#endif
constexpr const char* kProgramName = PELMORAND_E2E_PROGRAM_NAME;
constexpr const char* kEmulator = PELMORAND_E2E_EMULATOR;
constexpr const char* kUrlLog = "opened-urls.txt";
constexpr const char* kOutputLog = "program-output.txt";

std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

}  // namespace

std::string crlf_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

std::string stub_bin_folder() {
    return PELMORAND_E2E_STUB_BIN;
}

std::string ProgramUnderTest::built_program() {
    // PELMORAND_PROGRAM names another program to test in place of the built one: an installed
    // package's (/usr/bin/pelmorand).
    const std::string chosen = env_or("PELMORAND_PROGRAM", "");
    return chosen.empty() ? PELMORAND_E2E_PROGRAM : chosen;
}

namespace {

// A fresh temporary folder with the user's home and a private runtime folder in it.
std::string make_test_folder() {
    std::string pattern = (fs::temp_directory_path() / "pelmorand-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary program folder");
    }
    fs::create_directories(fs::path(pattern) / "home");
    fs::create_directories(fs::path(pattern) / "runtime");
    fs::permissions(fs::path(pattern) / "runtime", fs::perms::owner_all);  // Qt insists on 0700
    return pattern;
}

}  // namespace

ProgramUnderTest::ProgramUnderTest(const std::string& installed_program) {
    if (!fs::is_regular_file(installed_program)) {
        throw std::runtime_error("no program at " + installed_program);
    }
    folder_ = make_test_folder();
    program_ = installed_program;
}

ProgramUnderTest::ProgramUnderTest() {
    const std::string program = built_program();
    if (program.empty() || !fs::exists(program)) {
        throw std::runtime_error("the program is not built: " + program);
    }
    folder_ = make_test_folder();
    program_ = (fs::path(folder_) / kProgramName).string();
    fs::copy_file(program, program_);
    const fs::path resources = PELMORAND_E2E_RESOURCES;
    if (fs::is_directory(resources)) {
        for (const auto& entry : fs::directory_iterator(resources)) {
            if (entry.is_regular_file()) {
                fs::copy_file(entry.path(), fs::path(folder_) / entry.path().filename());
            }
        }
    }
}

ProgramUnderTest::~ProgramUnderTest() {
    stop();
    if (::testing::Test::HasFailure()) {
        std::cerr << "---- program output (" << folder_ << ") ----\n"
                  << output() << "---- end of program output ----\n";
    }
    std::error_code ignored;
    if (std::getenv("PELMORAND_E2E_KEEP") == nullptr) {
        fs::remove_all(folder_, ignored);
    }
}

void ProgramUnderTest::write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream out(fs::path(folder_) / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("cannot write " + name + " into the program folder");
    }
}

std::optional<std::string> ProgramUnderTest::read_file(const std::string& name) const {
    std::ifstream in(fs::path(folder_) / name, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ProgramUnderTest::start(const Launch& launch) {
    const std::string display = launch.display.value_or(test_display_name());
    if (!launch.display && display.empty()) {
        throw std::runtime_error(kNoTestDisplay);
    }
    const std::string& program = program_;
    const std::string home = (fs::path(folder_) / "home").string();
    // Everything the child needs is prepared here: after fork only async-signal-safe calls.
    std::vector<std::string> environment{
        "PATH=" + stub_bin_folder() + ":" + env_or("PATH", "/usr/bin:/bin"),
        "PELMORAND_URL_LOG=" + (fs::path(folder_) / kUrlLog).string(),
        "HOME=" + home,
        "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_RUNTIME_DIR=" + (fs::path(folder_) / "runtime").string(),
        "QT_QPA_PLATFORM=xcb",
        "LANG=C.UTF-8",
    };
    if (!display.empty()) {
        environment.push_back("DISPLAY=" + display);
    }
    for (const std::string& entry : launch.extra_environment) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
        environment.push_back(entry);
    }
    for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "WINEPREFIX",
                               "WINEDEBUG", "WINEDLLOVERRIDES", "WINEARCH"}) {
        if (const char* value = std::getenv(passed)) {
            environment.push_back(std::string(passed) + "=" + value);
        }
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // The Windows build's program is started through its emulator (Wine).
    std::vector<std::string> arguments{program};
    if (kEmulator[0] != '\0') {
        arguments.insert(arguments.begin(), kEmulator);
    }
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const std::string output_path = (fs::path(folder_) / kOutputLog).string();
    const int output = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0) {
        throw std::runtime_error("cannot create the program's output file");
    }

    gid_t group = 0;
    if (launch.as_user) {
        const passwd* entry = getpwuid(*launch.as_user);
        if (entry == nullptr) {
            ::close(output);
            throw std::runtime_error("no user " + std::to_string(*launch.as_user));
        }
        group = entry->pw_gid;
    }

    const pid_t test_process = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The program ends with the test process: a test that crashes must not leave its window
        // on the display for the tests after it. Should the test process have died before the
        // request took hold, the child has a new parent and gives up.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != test_process) {
            _exit(125);
        }
        if (launch.as_user &&
            (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(*launch.as_user) != 0)) {
            _exit(124);
        }
        if (launch.open_files_limit) {
            const rlimit files{*launch.open_files_limit, *launch.open_files_limit};
            if (setrlimit(RLIMIT_NOFILE, &files) != 0) {
                _exit(123);
            }
        }
        // Started from "/" so that nothing can depend on the working folder by accident.
        if (chdir("/") != 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) {
            _exit(126);
        }
        const int null_input = ::open("/dev/null", O_RDONLY);
        if (null_input >= 0) {
            dup2(null_input, 0);
        }
        execve(arguments.front().c_str(), argv.data(), envp.data());
        _exit(127);
    }
    ::close(output);
    if (pid_ < 0) {
        throw std::runtime_error("cannot start the program");
    }
}

bool ProgramUnderTest::running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        exit_status_ = status;
        pid_ = -1;
        return false;
    }
    return true;
}

void ProgramUnderTest::stop() {
    if (!running()) {
        return;
    }
    kill(pid_, SIGTERM);
    if (!wait_until([&] { return !running(); }, std::chrono::seconds(5))) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        exit_status_ = status;
        pid_ = -1;
    }
}

std::vector<std::string> ProgramUnderTest::opened_urls() const {
    std::vector<std::string> urls;
    std::istringstream lines(read_file(kUrlLog).value_or(""));
    for (std::string line; std::getline(lines, line);) {
        urls.push_back(line);
    }
    return urls;
}

std::string ProgramUnderTest::output() const {
    return read_file(kOutputLog).value_or("");
}

}  // namespace pelmorand::e2e
