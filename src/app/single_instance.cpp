#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

#include "platform/user_folders.h"

namespace pelmorand {
namespace {

constexpr const char* kRequest = "activate\n";
constexpr const char* kReply = "ok\n";
constexpr int kClaimMilliseconds = 1000;  // a later start gives up on the running copy after it
constexpr int kServeMilliseconds = 2000;  // a connection that says nothing is dropped after it
// Connections waiting for their request at once: later starts come one by one, a few at most.
constexpr size_t kMostWaiting = 8;
// The folder is ours alone: a real folder (not a link), owned by us, closed to group and others.
bool is_private_folder(const std::string& folder, std::string& problem) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        problem = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        problem = folder + " is not a folder private to this user";
        return false;
    }
    return true;
}

// DISPLAY's value as part of a file name: the screen number dropped (":0.0" and ":0" are one
// display), anything but letters, digits, '.', '-' and '_' replaced by '_'.
std::string display_key(std::string display) {
    const std::string::size_type colon = display.rfind(':');
    if (colon != std::string::npos) {
        const std::string::size_type dot = display.find('.', colon);
        if (dot != std::string::npos) {
            display.erase(dot);
        }
    }
    for (char& c : display) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!plain) {
            c = '_';
        }
    }
    return display.empty() ? std::string("none") : display;
}

// The peer of a local connection runs as the same user.
bool same_user(qintptr descriptor) {
    struct ucred peer {};
    socklen_t length = sizeof peer;
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) ==
               0 &&
           peer.uid == ::getuid();
}

// Whether the running copy answers the request on `socket` with its reply before the deadline.
bool answered(QLocalSocket& socket, const QDeadlineTimer& deadline) {
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > 64 || deadline.hasExpired() ||
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return false;
        }
    }
    return socket.readLine(64) == kReply;
}

}  // namespace

std::optional<InstancePaths> instance_paths(const std::string& display, std::string& problem) {
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string runtime_problem;
    if (runtime != nullptr && runtime[0] == '/' && is_private_folder(runtime, runtime_problem)) {
        folder = runtime;
    } else {
        // No usable runtime folder: the program's folder in the user's cache, where no other
        // user can make the folder first (as anyone can under /tmp) and so switch the guard off.
        std::optional<std::string> cache = cache_folder_name(problem);
        if (!cache || !users_own_folder(*cache, FolderPrivacy::NoAccessByOthers, problem) ||
            !is_private_folder(*cache, problem)) {
            return std::nullopt;
        }
        folder = std::move(*cache);
    }
    const std::string base = folder + "/pelmorand-" + display_key(display);
    return InstancePaths{folder, base + ".lock", base + ".socket"};
}

SingleInstance::~SingleInstance() {
    listener_.stop();  // removes the socket file while the lock still says it is ours
    if (lock_fd_ >= 0) {
        ::close(lock_fd_);  // releases the lock
    }
}

bool SingleInstance::try_lock(const InstancePaths& paths) {
    if (lock_fd_ < 0) {
        lock_fd_ = ::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock_fd_ < 0) {
            return false;
        }
    }
    return ::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0;
}

SingleInstance::Claim SingleInstance::claim(const InstancePaths& paths) {
    const QString socket_path = QString::fromLocal8Bit(paths.socket.c_str());
    const QDeadlineTimer deadline(kClaimMilliseconds);
    while (true) {
        if (try_lock(paths)) {
            listen(paths);
            return Claim::OnlyCopy;
        }
        if (lock_fd_ < 0) {
            std::cerr << "pelmorand: cannot open " << paths.lock << ": " << std::strerror(errno)
                      << "; starting without the check for a running copy\n";
            return Claim::NoPrivateFolder;
        }
        // Another copy holds the lock. It listens from just after taking it; until then, and
        // while it is busy, try again until the deadline.
        QLocalSocket socket;
        socket.connectToServer(socket_path);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            socket.write(kRequest);
            if (socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
                // The system takes the connection and the request even from a copy whose window
                // hangs; only its answer says that the window came to the front. No second
                // request: a copy that answers late would come to the front twice.
                return answered(socket, deadline) ? Claim::HandedOver : Claim::OtherCopySilent;
            }
        }
        if (deadline.hasExpired()) {
            return Claim::OtherCopySilent;
        }
        QThread::msleep(50);
    }
}

AskOutcome SingleInstance::ask(const InstancePaths& paths, CommandLine::Request request,
                               RequestAnswer& answer) {
    // A lock no one holds: no copy runs. It is given back at once, for a copy starting now.
    const int fd = ::open(paths.lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return AskOutcome::NotRunning;  // never created: no copy ever ran here
    }
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    if (free) {
        return AskOutcome::NotRunning;
    }
    const QDeadlineTimer deadline(kClaimMilliseconds);
    QLocalSocket socket;
    // A copy that has just taken the lock listens a moment later: try again until the deadline.
    while (true) {
        socket.connectToServer(QString::fromLocal8Bit(paths.socket.c_str()));
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) break;
        if (deadline.hasExpired()) return AskOutcome::NoAnswer;
        QThread::msleep(50);
    }
    socket.write(QByteArray::fromStdString(request_line(request)));
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        return AskOutcome::NoAnswer;
    }
    QByteArray line;
    while (!line.endsWith('\n')) {
        if (!socket.canReadLine() &&
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return AskOutcome::NoAnswer;
        }
        line += socket.readLine(qint64(kLongestAnswerLine) + 1 - line.size());
        if (size_t(line.size()) > kLongestAnswerLine) return AskOutcome::NoAnswer;
    }
    const std::optional<RequestAnswer> answered = answer_of_line(line.toStdString());
    if (!answered) return AskOutcome::NoAnswer;  // not an answer of ours
    answer = *answered;
    return AskOutcome::Answered;
}

void SingleInstance::listen(const InstancePaths& paths) {
    // We hold the lock, so a socket file there is left from a copy that ended without closing
    // it (a crash): nobody listens on it any more, and the listener replaces it.
    std::string problem;
    if (!listener_.listen(paths.socket, problem)) {
        std::cerr << "pelmorand: cannot listen on " << paths.socket << ": " << problem
                  << "; a second start will not find this copy\n";
    }
}

void SingleInstance::take(int descriptor) {
    if (!same_user(descriptor)) {
        ::close(descriptor);
        return;
    }
    std::erase_if(waiting_, [](const QPointer<QLocalSocket>& c) { return c.isNull(); });
    if (waiting_.size() >= kMostWaiting) {
        // The one that has waited longest has had the most time to say something.
        QLocalSocket* oldest = waiting_.front();
        waiting_.pop_front();
        oldest->abort();
        oldest->deleteLater();
    }
    auto* connection = new QLocalSocket(this);
    if (!connection->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete connection;
        return;
    }
    waiting_.emplace_back(connection);
    QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    QTimer::singleShot(kServeMilliseconds, connection, [connection] { connection->abort(); });
    QObject::connect(connection, &QLocalSocket::readyRead, connection,
                     [this, connection] { answer(connection); });
}

void SingleInstance::answer(QLocalSocket* connection) {
    if (!connection->canReadLine()) {
        if (connection->bytesAvailable() > 64) {
            connection->abort();  // not one of ours
        }
        return;
    }
    std::erase(waiting_, QPointer<QLocalSocket>(connection));
    const QByteArray line = connection->readLine(64);
    std::function<void()> then;
    if (line == kRequest) {
        connection->write(kReply);
        then = activate_;
    } else if (const std::optional<CommandLine::Request> request =
                   request_of_line(line.toStdString())) {
        RequestReply reply{{1, "the program is still starting"}, {}};
        if (handle_request_) {
            reply = handle_request_(*request);
        }
        connection->write(QByteArray::fromStdString(answer_line(reply.answer)));
        then = std::move(reply.then);
    }
    connection->flush();
    connection->disconnectFromServer();
    if (then) after_answer(std::move(then));
}

void SingleInstance::after_answer(std::function<void()> action) {
    // From the event loop, not from the connection's handler: an action that opens a message box
    // runs an event loop of its own, in which a connection could end.
    QTimer::singleShot(0, this, std::move(action));
}

}  // namespace pelmorand
