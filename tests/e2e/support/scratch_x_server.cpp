#include "tests/e2e/support/scratch_x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "tests/e2e/support/wait.h"

namespace pelmorand::e2e {

ScratchXServer::ScratchXServer(const std::vector<std::string>& extra_arguments,
                               const std::string& screen) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create a pipe for Xvfb");
    }
    // -displayfd: the server picks a free display number and writes it once it takes clients.
    std::vector<std::string> arguments{"Xvfb",     "-displayfd", "3",   "-screen", "0",
                                       screen,     "-nolisten",  "tcp", "-noreset"};
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const pid_t test_process = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The server ends with the test process, even one that crashes.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != test_process) {
            _exit(125);
        }
        const int null_device = ::open("/dev/null", O_RDWR);
        if (dup2(pipe_ends[1], 3) < 0 || null_device < 0 || dup2(null_device, 0) < 0 ||
            dup2(null_device, 1) < 0 || dup2(null_device, 2) < 0) {
            _exit(126);
        }
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    ::close(pipe_ends[1]);
    if (pid_ < 0) {
        ::close(pipe_ends[0]);
        throw std::runtime_error("cannot start Xvfb");
    }
    // Blocks until the server writes its number, or closes the pipe by dying.
    std::string number;
    char c = 0;
    while (true) {
        const ssize_t n = ::read(pipe_ends[0], &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || c == '\n') {
            break;
        }
        number += c;
    }
    ::close(pipe_ends[0]);
    if (number.empty()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    display_ = ":" + number;
}

void ScratchXServer::define_monitors(const std::vector<MonitorLayout>& monitors) const {
    for (const MonitorLayout& m : monitors) {
        // NAME WIDTH/MMxHEIGHT/MM+X+Y at about 96 dpi; a leading "*" makes it the primary one.
        const std::string geometry = std::to_string(m.width) + "/" +
                                     std::to_string(m.width * 254 / 960) + "x" +
                                     std::to_string(m.height) + "/" +
                                     std::to_string(m.height * 254 / 960) + "+" +
                                     std::to_string(m.x) + "+" + std::to_string(m.y);
        const std::string command = "DISPLAY=" + display_ + " xrandr --setmonitor '" +
                                    (m.primary ? "*" : "") + m.name + "' " + geometry + " none";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("xrandr failed: " + command);
        }
    }
}

void ScratchXServer::kill_now() {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

ScratchXServer::~ScratchXServer() {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                                  std::chrono::seconds(5));
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
}

}  // namespace pelmorand::e2e
