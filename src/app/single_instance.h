#pragma once

#include <QLocalServer>
#include <QObject>
#include <functional>
#include <optional>
#include <string>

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

    // What the one copy does when a later start asks for it: bring its window to the front.
    void on_activation(std::function<void()> activate) { activate_ = std::move(activate); }

    // The answer to a request of the command line: the exit status the asking start ends with,
    // and one line of text (without its line end) for it to print.
    struct Answer {
        int status = 0;
        std::string text;
    };
    // What the one copy does for a request ("run", "stop", "status", "quit"). It is called on the
    // GUI thread; the answer is sent before anything the request started (closing, say) happens,
    // as long as the handler defers that with a zero-time timer.
    void on_request(std::function<Answer(const std::string& word)> handle) {
        handle_request_ = std::move(handle);
    }

    enum class Outcome {
        Answered,     // `answer` holds the running copy's answer
        NotRunning,   // no copy runs for this user and display
        NoAnswer,     // a copy holds the lock but did not answer within the second
    };
    // Sends the request `word` to the running copy, without becoming the copy: needs a
    // QCoreApplication. Returns within about a second.
    static Outcome ask(const InstancePaths& paths, const std::string& word, Answer& answer);

private:
    bool try_lock(const InstancePaths& paths);
    void listen(const InstancePaths& paths);
    void serve(class QLocalSocket* connection);

    int lock_fd_ = -1;
    QLocalServer server_;
    std::function<void()> activate_;
    std::function<Answer(const std::string&)> handle_request_;
};

}  // namespace pelmorand
