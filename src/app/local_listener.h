#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

namespace pelmorand {

// Listens on a Unix socket at a path and hands over every connection it accepts, for as long as
// it lives. Unlike QLocalServer, which stops listening and removes its socket at the first failed
// accept, it keeps listening: when the process is out of descriptors (a burst of connections),
// the waiting connections stay queued in the system and are taken a moment later; a listening
// socket that broke is made again.
class LocalListener final : public QObject {
public:
    // `take` receives each accepted connection's descriptor, non-blocking and close-on-exec, and
    // owns it from then on.
    explicit LocalListener(std::function<void(int descriptor)> take);
    // Stops listening and removes the socket file.
    ~LocalListener() override;
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    // Listens at `path`, replacing a socket file left there (the caller holds the lock that says
    // no one listens on it); the socket file is 0600. False with the reason in `problem`.
    bool listen(const std::string& path, std::string& problem);
    // Stops listening and removes the socket file; the destructor does this too.
    void stop();

private:
    bool open_socket(std::string& problem);
    void close_socket();
    // Takes every connection that waits; stops at the first that would block.
    void accept_waiting();

    std::function<void(int)> take_;
    std::string path_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer retry_;  // after a failure: takes the waiting connections again, or listens anew
    bool broken_ = false;
};

}  // namespace pelmorand
