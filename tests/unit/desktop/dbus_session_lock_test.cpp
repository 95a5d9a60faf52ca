// The session's lock as the screen saver reports it, on a private session bus: ActiveChanged is
// taken only from the program that owns the screen saver's name, on any of its paths, and the
// name's next owner is followed; any other program on the bus is not heard.
#include "desktop/linux/dbus_session_lock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace pelmorand {
namespace {

const QString kFreedesktop = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kGnome = QStringLiteral("org.gnome.ScreenSaver");

// A private session bus for the whole program.
class PrivateBus : public ::testing::Environment {
public:
    void SetUp() override {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon_.waitForStarted(5000)) << "dbus-daemon is needed (package dbus-daemon)";
        ASSERT_TRUE(daemon_.waitForReadyRead(5000));
        address_ = QString::fromLatin1(daemon_.readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLatin1());
        // No system bus: logind's reports are not part of these tests.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
    }
    void TearDown() override {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    static inline QString address_;

private:
    QProcess daemon_;
};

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

// Another program on the bus: its own connection, which may own a name.
class BusPeer {
public:
    explicit BusPeer(const QString& name)
        : name_(name), bus_(QDBusConnection::connectToBus(PrivateBus::address_, name)) {}
    ~BusPeer() { QDBusConnection::disconnectFromBus(name_); }
    bool take(const QString& service) { return bus_.registerService(service); }
    bool give_up(const QString& service) { return bus_.unregisterService(service); }
    // Sends ActiveChanged(active) of `interface` on `path`, and returns once the bus has passed
    // it on (a call after it has been answered).
    void report(bool active, const QString& interface = kFreedesktop,
                const QString& path = QStringLiteral("/org/freedesktop/ScreenSaver")) {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, interface, QStringLiteral("ActiveChanged"));
        signal << active;
        bus_.send(signal);
        bus_.interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus"));
    }

private:
    QString name_;
    QDBusConnection bus_;
};

class DBusSessionLockTest : public ::testing::Test {
protected:
    void SetUp() override { lock.listen(); }
    // Everything the bus has passed on to the program so far has been handled: a call on the
    // program's own connection comes back after it, and its queued deliveries run here.
    void settle() {
        QDBusConnection::sessionBus().interface()->serviceOwner(
            QStringLiteral("org.freedesktop.DBus"));
        wait_until([] { return false; }, 50);
    }
    // Reports from the owner until the lock has taken one: it knows the owner from then on.
    ::testing::AssertionResult owner_heard(BusPeer& owner, bool active,
                                           const QString& interface = kFreedesktop) {
        if (wait_until([&] {
                owner.report(active, interface);
                settle();
                return lock.locked() == active;
            })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the owner's report was not taken";
    }

    DBusSessionLock lock;
};

TEST_F(DBusSessionLockTest, AnotherProgramOnTheBusCannotLockOrUnlock) {
    BusPeer saver(QStringLiteral("saver"));
    ASSERT_TRUE(saver.take(kFreedesktop));
    BusPeer forger(QStringLiteral("forger"));
    struct Case {
        const char* name;
        bool locked_before;
        QString interface;
    };
    const Case cases[] = {
        {"a forged lock", false, kFreedesktop},
        {"a forged unlock during a real lock", true, kFreedesktop},
        {"a forged lock of GNOME's interface", false, kGnome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(owner_heard(saver, c.locked_before));
        forger.report(!c.locked_before, c.interface);
        settle();
        EXPECT_EQ(lock.locked(), c.locked_before);
    }
    saver.give_up(kFreedesktop);
}

TEST_F(DBusSessionLockTest, TheOwnerIsHeardOnEveryPathAndOnGnomesName) {
    BusPeer saver(QStringLiteral("kde-saver"));
    ASSERT_TRUE(saver.take(kFreedesktop));
    ASSERT_TRUE(owner_heard(saver, false));
    // KDE sends the signal on two paths.
    for (const QString& path :
         {QStringLiteral("/ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver")}) {
        SCOPED_TRACE(path.toStdString());
        saver.report(true, kFreedesktop, path);
        EXPECT_TRUE(wait_until([&] { return lock.locked(); }));
        saver.report(false, kFreedesktop, path);
        EXPECT_TRUE(wait_until([&] { return !lock.locked(); }));
    }
    saver.give_up(kFreedesktop);

    BusPeer gnome(QStringLiteral("gnome-shell"));
    ASSERT_TRUE(gnome.take(kGnome));
    EXPECT_TRUE(owner_heard(gnome, true, kGnome));
    EXPECT_TRUE(owner_heard(gnome, false, kGnome));
    gnome.give_up(kGnome);
}

TEST_F(DBusSessionLockTest, TheNameIsFollowedFromOwnerToOwner) {
    BusPeer first(QStringLiteral("first"));
    ASSERT_TRUE(first.take(kFreedesktop));
    ASSERT_TRUE(owner_heard(first, true));
    ASSERT_TRUE(first.give_up(kFreedesktop));
    BusPeer next(QStringLiteral("next"));
    ASSERT_TRUE(next.take(kFreedesktop));
    // The new owner is heard; the one that gave the name up no longer is.
    EXPECT_TRUE(owner_heard(next, false));
    first.report(true);
    settle();
    EXPECT_FALSE(lock.locked()) << "the former owner was heard";
    next.give_up(kFreedesktop);
}

}  // namespace
}  // namespace pelmorand

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::AddGlobalTestEnvironment(new pelmorand::PrivateBus);
    return RUN_ALL_TESTS();
}
