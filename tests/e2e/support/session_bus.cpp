#include "tests/e2e/support/session_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "tests/e2e/support/wait.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

// Starts `argv` with `extra` added to the environment, its stdout into `stdout_fd` (or inherited
// when -1); the child ends with the test process.
pid_t start_child(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
                  int stdout_fd) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    for (const std::string& entry : extra) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
        environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> arg_pointers;
    for (std::string& arg : args) {
        arg_pointers.push_back(arg.data());
    }
    arg_pointers.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) {
            _exit(125);
        }
        if (stdout_fd >= 0 && dup2(stdout_fd, 1) < 0) {
            _exit(126);
        }
        execve(arg_pointers.front(), arg_pointers.data(), envp.data());
        _exit(127);
    }
    return pid;
}

void end_child(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5s, 20ms);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for the session bus's address");
    }
    pid_ = start_child({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, {},
                       pipe_fds[1]);
    ::close(pipe_fds[1]);
    std::string line;
    char c = 0;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    ::close(pipe_fds[0]);
    if (pid_ < 0 || line.empty()) {
        end_child(pid_);
        throw std::runtime_error("dbus-daemon gave no address (is dbus-daemon installed?)");
    }
    address_ = line;
}

PrivateSessionBus::~PrivateSessionBus() {
    end_child(pid_);
}

std::optional<std::string> PrivateSessionBus::call(
    const std::string& destination, const std::string& path, const std::string& method,
    const std::vector<std::string>& arguments) const {
    // Through a shell, each word quoted: the words are the test's own.
    const auto quoted = [](const std::string& word) {
        std::string q = "'";
        for (const char c : word) {
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return q + "'";
    };
    std::string command = "DBUS_SESSION_BUS_ADDRESS=" + quoted(address_) +
                          " gdbus call --session --timeout 5 --dest " + quoted(destination) +
                          " --object-path " + quoted(path) + " --method " + quoted(method);
    for (const std::string& argument : arguments) {
        command += " " + quoted(argument);
    }
    command += " 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) {
        return std::nullopt;
    }
    std::string reply;
    std::array<char, 512> buffer;
    while (const size_t got = fread(buffer.data(), 1, buffer.size(), out)) {
        reply.append(buffer.data(), got);
    }
    if (pclose(out) != 0) {
        return std::nullopt;
    }
    while (!reply.empty() && reply.back() == '\n') {
        reply.pop_back();
    }
    return reply;
}

std::vector<std::string> PrivateSessionBus::names() const {
    const std::optional<std::string> reply =
        call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames");
    std::vector<std::string> names;
    if (!reply) {
        return names;
    }
    // (['org.freedesktop.DBus', ':1.0', …],)
    size_t at = 0;
    while ((at = reply->find('\'', at)) != std::string::npos) {
        const size_t end = reply->find('\'', at + 1);
        if (end == std::string::npos) {
            break;
        }
        names.push_back(reply->substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return names;
}

StandInService::StandInService(const PrivateSessionBus& bus, const std::string& script,
                               const std::string& bus_name,
                               const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"/usr/bin/python3", script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    pid_ = start_child(command, {bus.environment_entry()}, -1);
    const bool owned = wait_until(
        [&] {
            const std::vector<std::string> names = bus.names();
            return std::find(names.begin(), names.end(), bus_name) != names.end();
        },
        10s, 100ms);
    if (!owned) {
        end_child(pid_);
        pid_ = -1;
        throw std::runtime_error(script + " did not take " + bus_name + " (python3-gi installed?)");
    }
}

StandInService::~StandInService() {
    end_child(pid_);
}

std::string stand_in_script(const std::string& name) {
    return std::string(PELMORAND_E2E_STAND_INS) + "/" + name;
}

}  // namespace pelmorand::e2e
