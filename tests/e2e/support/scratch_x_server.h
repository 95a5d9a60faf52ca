#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pelmorand::e2e {

// A monitor of a desktop of several, as RandR 1.5 defines it.
struct MonitorLayout {
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool primary = false;
};

// A short-lived Xvfb of a test's own, for desktops the shared test display cannot be turned
// into (one without XTEST, one of several monitors, one that goes away). The server keeps its
// state when its last client leaves (-noreset), so monitors defined stay. Ends exactly the
// server it started, unless the test killed it first.
class ScratchXServer {
public:
    // `screen`: Xvfb's geometry of screen 0, "WIDTHxHEIGHTxDEPTH".
    explicit ScratchXServer(const std::vector<std::string>& extra_arguments,
                            const std::string& screen = "640x480x24");
    ~ScratchXServer();
    ScratchXServer(const ScratchXServer&) = delete;
    ScratchXServer& operator=(const ScratchXServer&) = delete;

    const std::string& display() const { return display_; }  // ":N"
    pid_t pid() const { return pid_; }

    // Defines the monitors with `xrandr --setmonitor`, each without outputs; throws when xrandr
    // fails.
    void define_monitors(const std::vector<MonitorLayout>& monitors) const;
    // Ends the server at once (SIGKILL), as a session that breaks down; waits until it is gone.
    void kill_now();

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace pelmorand::e2e
