// The single copy's socket listener: it keeps listening when the process has run out of
// descriptors (QLocalServer stopped and removed its socket for good), and takes the connections
// that waited once descriptors are free again.
#include "app/local_listener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/unit/settings/temp_folder.h"

namespace pelmorand {
namespace {

namespace fs = std::filesystem;

// Runs the event loop for `ms` milliseconds, or until `done`.
template <typename Condition>
bool wait_until(Condition done, int ms = 5000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

TEST(LocalListener, OutOfDescriptorsItKeepsListeningAndTakesTheWaitingConnectionsLater) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' run-time tests memory through a pipe of its own: in a process with no
    // descriptor left it reports every virtual call as one on a wrong type. The unit stage
    // without sanitizers (and the package build) runs this case.
    GTEST_SKIP() << "a process without descriptors cannot run under the sanitizers";
#endif
    testing::TempFolder root;
    const std::string path = root / "copy.socket";
    std::vector<int> taken;
    LocalListener listener([&](int fd) { taken.push_back(fd); });
    std::string problem;
    ASSERT_TRUE(listener.listen(path, problem)) << problem;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    constexpr int kWaiting = 3;
    std::vector<int> clients;
    for (int i = 0; i < kWaiting; ++i) {
        clients.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_GE(clients.back(), 0);
    }

    // Every descriptor the process may have is taken.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit low = before;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    for (const int client : clients) {
        EXPECT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                  0);
    }
    // The listener tries, fails for want of descriptors and tries again, and again.
    wait_until([] { return false; }, 300);
    const bool still_there = fs::exists(path);
    const size_t taken_while_out = taken.size();

    for (const int fd : fillers) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_TRUE(still_there) << "the socket was removed";
    EXPECT_EQ(taken_while_out, 0U);
    EXPECT_TRUE(wait_until([&] { return taken.size() == kWaiting; }))
        << taken.size() << " connections taken";

    // And it still listens for the next one.
    const int next = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(next, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(wait_until([&] { return taken.size() == kWaiting + 1; }));
    for (const int fd : taken) ::close(fd);
    for (const int fd : clients) ::close(fd);
    ::close(next);
}

TEST(LocalListener, StoppingRemovesTheSocket) {
    testing::TempFolder root;
    const std::string path = root / "copy.socket";
    LocalListener listener([](int fd) { ::close(fd); });
    std::string problem;
    ASSERT_TRUE(listener.listen(path, problem)) << problem;
    ASSERT_TRUE(fs::is_socket(path));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    listener.stop();
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace pelmorand

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
