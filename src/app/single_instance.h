#pragma once

#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "app/command/request_handling.h"
#include "app/command/request_protocol.h"
#include "app/local_listener.h"

namespace pelmorand {

// Where the one copy of the program for a user and an X display keeps its lock and its socket.
struct InstancePaths {
    std::string folder;  // private to the user: owned by them, no access for group or others
    std::string lock;    // held (flock) by the running copy for as long as it lives
    std::string socket;  // the running copy listens here for later starts
};

// The paths for `display` (DISPLAY's value) in $XDG_RUNTIME_DIR, or, without a usable one, in the
// program's cache folder ($XDG_CACHE_HOME/pelmorand, else ~/.cache/pelmorand, made 0700). A
// folder that another user owns or that others may enter is refused: nullopt, with the reason in
// `problem`.
std::optional<InstancePaths> instance_paths(const std::string& display, std::string& problem);

// Keeps one copy of the program per user and X display. The first copy holds a lock on a file
// and listens on a local socket beside it; a later start finds the lock taken, asks the running
// copy through the socket to bring its window to the front, and ends. A copy that crashed held
// its lock only while it lived, so its socket left behind is removed by the next first copy.
//
// A connection is answered inside its read handler and nothing else happens there: what a request
// sets off runs after the answer has gone, outside the handler. At most a few connections wait
// for their request at once; a further one sends the one that has waited longest away, so a
// burst of connections that say nothing can neither use up the program's descriptors nor keep a
// later request out for long.
class SingleInstance final : public QObject {
public:
    enum class Claim {
        OnlyCopy,         // this is the one copy; later starts are handed to on_activation
        HandedOver,       // another copy runs and answered that it came to the front
        OtherCopySilent,  // another copy holds the lock but did not answer within the second
        NoPrivateFolder,  // no private place for the lock: the program runs unguarded
    };

    SingleInstance() = default;
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Needs a QCoreApplication. Returns within about a second in every case: a running copy that
    // does not answer by then (its window hangs, say) is OtherCopySilent.
    Claim claim(const InstancePaths& paths);

    // What the one copy does when a later start asks for it: bring its window to the front,
    // once the answer has gone.
    void on_activation(std::function<void()> activate) { activate_ = std::move(activate); }

    // What the one copy does for a request of the command line, on the GUI thread: `handle`
    // answers at once (it must not wait); the reply's `then` runs once the answer has gone, from
    // the event loop.
    void on_request(std::function<RequestReply(CommandLine::Request)> handle) {
        handle_request_ = std::move(handle);
    }

    // Sends `request` to the running copy, without becoming the copy: needs a QCoreApplication.
    // Returns within about a second; `answer` is set when the outcome is Answered.
    static AskOutcome ask(const InstancePaths& paths, CommandLine::Request request,
                          RequestAnswer& answer);

private:
    bool try_lock(const InstancePaths& paths);
    void listen(const InstancePaths& paths);
    // Takes a connection the listener accepted (its descriptor).
    void take(int descriptor);
    // Reads the request that came on `connection`, answers it and closes it; then, from the
    // event loop, does what the request asked.
    void answer(QLocalSocket* connection);
    // Calls `action` from the event loop, after the current handler has returned.
    void after_answer(std::function<void()> action);

    int lock_fd_ = -1;
    LocalListener listener_{[this](int descriptor) { take(descriptor); }};
    // Connections that have not yet sent their request, oldest first (gone ones read as null).
    std::deque<QPointer<QLocalSocket>> waiting_;
    std::function<void()> activate_;
    std::function<RequestReply(CommandLine::Request)> handle_request_;
};

}  // namespace pelmorand
