#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace pelmorand::e2e {

// A D-Bus session bus of the test's own (dbus-daemon), so the program under test and the
// stand-ins for the desktop's services meet there and nowhere else. Ended with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus();  // throws std::runtime_error when no bus could be started
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& address() const { return address_; }
    // For ProgramUnderTest::Launch::extra_environment.
    std::string environment_entry() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

    // Calls a method on this bus with gdbus and gives its reply as gdbus prints it ("('idle',)");
    // nullopt when the call failed. `arguments` are passed as they are, one word each.
    std::optional<std::string> call(const std::string& destination, const std::string& path,
                                    const std::string& method,
                                    const std::vector<std::string>& arguments = {}) const;
    // The names on the bus now.
    std::vector<std::string> names() const;

private:
    pid_t pid_ = -1;
    std::string address_;
};

// A small program of the test suite that stands in for a desktop service on a private bus,
// started with the bus's address and ended (by its process id) with the object.
class StandInService {
public:
    // Runs `script` with python3 (and `arguments` after it) and waits until `bus_name` is owned
    // on `bus`, at most 10 s; throws std::runtime_error if it is not.
    StandInService(const PrivateSessionBus& bus, const std::string& script,
                   const std::string& bus_name, const std::vector<std::string>& arguments = {});
    ~StandInService();
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

private:
    pid_t pid_ = -1;
};

// Where the test suite's stand-in scripts are.
std::string stand_in_script(const std::string& name);

}  // namespace pelmorand::e2e
