#include "tests/wayland/support/target_window.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pelmorand::wayland_e2e {
namespace fs = std::filesystem;

namespace {

std::string log_path(const std::string& folder) {
    return folder + "/clicks.txt";
}

std::vector<std::string> log_lines(const std::string& folder) {
    std::vector<std::string> lines;
    std::ifstream in(log_path(folder));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

WaylandTargetWindow::WaylandTargetWindow() {
    std::string pattern = (fs::temp_directory_path() / "pelmorand-target-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create the target's folder");
    }
    folder_ = pattern;
    const std::string program = PELMORAND_WAYLAND_TARGET;
    const std::string log = log_path(folder_);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) {
            _exit(125);
        }
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        execl(program.c_str(), program.c_str(), log.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid_ < 0) {
        throw std::runtime_error("cannot start the target window");
    }
    if (!wait_until([&] { return ready(); }, std::chrono::seconds(20))) {
        throw std::runtime_error("the target window did not come up");
    }
}

WaylandTargetWindow::~WaylandTargetWindow() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        if (!wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                        std::chrono::seconds(5))) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool WaylandTargetWindow::ready() const {
    for (const std::string& line : log_lines(folder_)) {
        if (line == "ready") {
            return true;
        }
    }
    return false;
}

std::vector<WaylandTargetWindow::ButtonEvent> WaylandTargetWindow::events() const {
    std::vector<ButtonEvent> events;
    for (const std::string& line : log_lines(folder_)) {
        std::istringstream fields(line);
        std::string what;
        ButtonEvent e;
        if (fields >> what >> e.at.x >> e.at.y && (what == "press" || what == "release")) {
            e.pressed = what == "press";
            events.push_back(e);
        }
    }
    return events;
}

std::ostream& operator<<(std::ostream& out, const WaylandTargetWindow::ButtonEvent& e) {
    return out << (e.pressed ? "press " : "release ") << e.at;
}

}  // namespace pelmorand::wayland_e2e
