#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pelmorand::e2e {

// A short-lived Xvfb of a test's own, for desktops the shared test display cannot be turned
// into (one without XTEST, for instance). Ends exactly the server it started.
class ScratchXServer {
public:
    explicit ScratchXServer(const std::vector<std::string>& extra_arguments);
    ~ScratchXServer();
    ScratchXServer(const ScratchXServer&) = delete;
    ScratchXServer& operator=(const ScratchXServer&) = delete;

    const std::string& display() const { return display_; }  // ":N"

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace pelmorand::e2e
