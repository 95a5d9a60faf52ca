#include "app/local_listener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

namespace pelmorand {
namespace {

// How long a listener out of descriptors (or memory) waits before it tries again.
constexpr int kRetryMilliseconds = 100;
// Connections the system keeps queued for us while we cannot take them.
constexpr int kBacklog = 64;

}  // namespace

LocalListener::LocalListener(std::function<void(int)> take) : take_(std::move(take)) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMilliseconds);
    QObject::connect(&retry_, &QTimer::timeout, this, [this] {
        if (broken_) {
            std::string problem;
            close_socket();
            if (!open_socket(problem)) {
                retry_.start();  // the folder may come back (a clean-up that removed it, say)
                return;
            }
            broken_ = false;
            std::cerr << "pelmorand: listening again on " << path_ << '\n';
            return;
        }
        notifier_->setEnabled(true);
        accept_waiting();
    });
}

LocalListener::~LocalListener() {
    stop();
}

void LocalListener::stop() {
    retry_.stop();
    if (fd_ >= 0) ::unlink(path_.c_str());
    close_socket();
}

bool LocalListener::listen(const std::string& path, std::string& problem) {
    path_ = path;
    return open_socket(problem);
}

bool LocalListener::open_socket(std::string& problem) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) {
        problem = "the path is too long for a socket";
        return false;
    }
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        problem = std::strerror(errno);
        return false;
    }
    ::unlink(path_.c_str());  // a socket left by a copy that crashed
    // The folder is private already; the socket is too, before anyone could be told of it.
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path_.c_str(), 0600) != 0 || ::listen(fd_, kBacklog) != 0) {
        problem = std::strerror(errno);
        close_socket();
        ::unlink(path_.c_str());
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this,
                     [this] { accept_waiting(); });
    return true;
}

void LocalListener::close_socket() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void LocalListener::accept_waiting() {
    while (fd_ >= 0 && !broken_) {
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection >= 0) {
            take_(connection);
            continue;
        }
        switch (errno) {
            case EAGAIN:
#if EWOULDBLOCK != EAGAIN
            case EWOULDBLOCK:
#endif
                return;  // no more waiting
            case EINTR:
            case ECONNABORTED:
            case EPROTO: continue;  // that one connection is gone; the next may wait
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                // Out of descriptors or memory: the connections stay queued in the system until
                // some are free again. The notifier would wake us at once, over and over.
                notifier_->setEnabled(false);
                retry_.start();
                return;
            default:
                std::cerr << "pelmorand: the socket " << path_
                          << " failed: " << std::strerror(errno) << "; listening anew\n";
                broken_ = true;
                notifier_->setEnabled(false);
                retry_.start();
                return;
        }
    }
}

}  // namespace pelmorand
