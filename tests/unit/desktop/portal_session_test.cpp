// The portal session's D-Bus side against a fake portal on a private bus: the requests' answers
// are followed wherever the portal says they come, Start's results of any shape are read without
// harm, and the session is closed, at exit before the program goes on.
#include "desktop/wayland/portal_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <optional>

#include "desktop/wayland/start_reply.h"

// Start's results in the shapes the tests send: the documented one and ones a broken portal
// might send.
struct IntPair {
    int a = 0, b = 0;
};
struct TextPair {
    QString a, b;
};
struct NodeOnly {
    uint node = 0;
};
struct Stream {
    uint node = 0;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(IntPair)
Q_DECLARE_METATYPE(TextPair)
Q_DECLARE_METATYPE(NodeOnly)
Q_DECLARE_METATYPE(Stream)

QDBusArgument& operator<<(QDBusArgument& out, const IntPair& v) {
    out.beginStructure();
    out << v.a << v.b;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, IntPair& v) {
    in.beginStructure();
    in >> v.a >> v.b;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const TextPair& v) {
    out.beginStructure();
    out << v.a << v.b;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, TextPair& v) {
    in.beginStructure();
    in >> v.a >> v.b;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const NodeOnly& v) {
    out.beginStructure();
    out << v.node;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, NodeOnly& v) {
    in.beginStructure();
    in >> v.node;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const Stream& v) {
    out.beginStructure();
    out << v.node << v.properties;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, Stream& v) {
    in.beginStructure();
    in >> v.node >> v.properties;
    in.endStructure();
    return in;
}

namespace pelmorand {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal, on a connection and a thread of its own, so that a call the program waits for is
// answered meanwhile.
class FakePortal final : public QDBusVirtualObject {
public:
    bool answer_elsewhere = false;  // requests answer at a path of the portal's choosing
    QVariantMap start_results;
    uint start_response = 0;  // Start's answer: 0 granted, 1 the user declined, 2 other
    QString refused_method;   // a request answered with an error instead of its handle
    bool odd_remote = false;  // OpenPipeWireRemote answers with a string, not a descriptor

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusConnection bus = connection;
        const QString member = message.member();
        {
            QMutexLocker lock(&mutex_);
            calls_ << message.path() + " " + member;
        }
        if (member == QLatin1String("Close")) {
            // Slowly, as a busy portal would: only a caller that waits sees the answer.
            QThread::msleep(200);
            {
                QMutexLocker lock(&mutex_);
                calls_ << message.path() + " Close answered";
            }
            bus.send(message.createReply());
            return true;
        }
        if (member == refused_method) {
            bus.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("not for you")));
            return true;
        }
        if (member == QLatin1String("OpenPipeWireRemote") && odd_remote) {
            bus.send(message.createReply(QStringLiteral("no descriptor")));
            return true;
        }
        if (member == QLatin1String("OpenPipeWireRemote")) {
            int ends[2];
            if (::pipe(ends) != 0) {
                return false;
            }
            bus.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[0]))));
            ::close(ends[0]);
            ::close(ends[1]);
            return true;
        }
        if (member.startsWith(QLatin1String("NotifyPointer"))) {
            {
                QMutexLocker lock(&mutex_);
                QString call = member;
                if (member == QLatin1String("NotifyPointerMotion")) {
                    call += QStringLiteral(" %1,%2").arg(message.arguments().at(2).toDouble())
                                .arg(message.arguments().at(3).toDouble());
                }
                pointer_calls_ << call + (message.isReplyRequired() ? "" : " without reply");
            }
            if (message.isReplyRequired()) {
                // Later, as a busy portal would: a call sent without waiting would come first.
                QTimer::singleShot(100, [this, bus, message]() mutable {
                    {
                        QMutexLocker lock(&mutex_);
                        pointer_calls_ << message.member() + " answered";
                    }
                    bus.send(message.createReply());
                });
            }
            return true;
        }
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().last());
        const QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString token = options.value(QStringLiteral("handle_token")).toString();
        const QString handle =
            answer_elsewhere
                ? QStringLiteral("%1/request/elsewhere/r%2").arg(kPath).arg(++requests_)
                : QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token);
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        QVariantMap results;
        uint code = 0;
        if (member == QLatin1String("CreateSession")) {
            const QString session =
                QStringLiteral("%1/session/%2/%3")
                    .arg(kPath, sender,
                         options.value(QStringLiteral("session_handle_token")).toString());
            results[QStringLiteral("session_handle")] = session;
            QMutexLocker lock(&mutex_);
            session_ = session;
        } else if (member == QLatin1String("Start")) {
            results = start_results;
            code = start_response;
        }
        // Later, as the user's dialog would: the caller has heard the handle by then.
        QTimer::singleShot(50, [bus, handle, results, code]() mutable {
            QDBusMessage response =
                QDBusMessage::createSignal(handle, QStringLiteral("org.freedesktop.portal.Request"),
                                           QStringLiteral("Response"));
            response << code << results;
            bus.send(response);
        });
        return true;
    }

    QStringList calls() const {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    QString session() const {
        QMutexLocker lock(&mutex_);
        return session_;
    }
    // The pointer calls as they came, each marked when it asked for no reply, and their replies.
    QStringList pointer_calls() const {
        QMutexLocker lock(&mutex_);
        return pointer_calls_;
    }

private:
    mutable QMutex mutex_;
    QStringList calls_;
    QStringList pointer_calls_;
    QString session_;  // the latest session created
    int requests_ = 0;
};

// A private session bus for the whole program, with the fake portal on it.
class PrivateBus : public ::testing::Environment {
public:
    void SetUp() override {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon_.waitForStarted(5000)) << "dbus-daemon is needed (package dbus-daemon)";
        ASSERT_TRUE(daemon_.waitForReadyRead(5000));
        const QByteArray address = daemon_.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection portal = QDBusConnection::connectToBus(QString::fromLatin1(address),
                                                               QStringLiteral("fake-portal"));
        ASSERT_TRUE(portal.isConnected());
        ASSERT_TRUE(portal.registerService(kService));
        fake_ = new FakePortal;
        ASSERT_TRUE(portal.registerVirtualObject(kPath, fake_, QDBusConnection::SubPath));
        thread_.start();
        fake_->moveToThread(&thread_);
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        QMetaObject::invokeMethod(
            fake_, [this] { delete fake_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        daemon_.kill();
        daemon_.waitForFinished();
    }
    static inline FakePortal* fake_ = nullptr;

private:
    QProcess daemon_;
    QThread thread_;
};

template <typename Condition>
bool wait_until(Condition done, int ms = 5000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        // A loop that waits, as the program's does: what is sent once the thread would wait
        // goes out.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

class PortalSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake().answer_elsewhere = false;
        fake().start_results = {};
        fake().start_response = 0;
        fake().refused_method.clear();
        fake().odd_remote = false;
    }
    static FakePortal& fake() { return *PrivateBus::fake_; }
    std::unique_ptr<PortalSession> open_session() {
        return std::make_unique<PortalSession>(
            2, PortalAnswers{[this](const DBusDict& results) { started = results; },
                             [this](int fd) {
                                 remote = fd;
                                 ::close(fd);
                             },
                             [this](const std::string& why) { failed = why; },
                             [this] { declined = true; }});
    }
    // Whether a Close call reached the portal at a path containing `what` (and was answered).
    bool closed(const QString& what, bool answered = false) const {
        const QLatin1String end =
            answered ? QLatin1String(" Close answered") : QLatin1String(" Close");
        for (const QString& call : fake().calls()) {
            if (call.contains(what) && call.endsWith(end)) {
                return true;
            }
        }
        return false;
    }

    std::optional<DBusDict> started;
    std::optional<int> remote;
    std::optional<std::string> failed;
    bool declined = false;
};

QVariantMap documented_start(QVariant position = QVariant::fromValue(IntPair{1920, 0})) {
    QVariantMap properties{{QStringLiteral("position"), position},
                           {QStringLiteral("size"), QVariant::fromValue(IntPair{1440, 900})}};
    return {{QStringLiteral("devices"), 2u},
            {QStringLiteral("restore_token"), QStringLiteral("tok-7")},
            {QStringLiteral("streams"), QVariant::fromValue(QList<Stream>{{57, properties}})}};
}

TEST_F(PortalSessionTest, AGrantedSessionHandsOverItsStartAnswerAndItsStream) {
    fake().start_results = documented_start();
    auto session = open_session();
    session->start("");
    ASSERT_TRUE(wait_until([this] { return started || failed; })) << "no answer";
    ASSERT_FALSE(failed) << *failed;
    const PortalStart start = decode_start_reply(*started);
    EXPECT_EQ(start.stream_node, 57u);
    EXPECT_EQ(start.monitor, (ScreenRect{1920, 0, 1440, 900}));
    EXPECT_EQ(start.restore_token, "tok-7");
    session->open_remote(57);
    EXPECT_TRUE(wait_until([this] { return remote.has_value(); }));
}

// The user's "no" in the dialog is told apart from the portal's own refusals: only the session
// machine knows the desktop whose dialog its message describes.
TEST_F(PortalSessionTest, TheUsersNoInTheDialogIsToldApartFromOtherRefusals) {
    const struct {
        const char* name;
        uint response;
        bool declined;
    } rows[] = {{"the user declined", 1, true}, {"the portal could not", 2, false}};
    for (const auto& row : rows) {
        started.reset();
        failed.reset();
        declined = false;
        fake().start_response = row.response;
        fake().start_results = documented_start();
        auto session = open_session();
        session->start("");
        ASSERT_TRUE(wait_until([this] { return started || failed || declined; })) << row.name;
        EXPECT_FALSE(started) << row.name;
        EXPECT_EQ(declined, row.declined) << row.name;
        EXPECT_EQ(failed.has_value(), !row.declined) << row.name;
    }
}

TEST_F(PortalSessionTest, ARequestAnsweredAtAnotherPathIsFollowedThere) {
    fake().answer_elsewhere = true;
    fake().start_results = documented_start();
    auto session = open_session();
    session->start("");
    ASSERT_TRUE(wait_until([this] { return started || failed; })) << "the answer was missed";
    EXPECT_FALSE(failed);
    EXPECT_EQ(decode_start_reply(*started).stream_node, 57u);
}

// Each shape is read as what it is; the session machine then finds no monitor in it.
TEST_F(PortalSessionTest, StartAnswersOfUnexpectedTypesAreReadWithoutHarm) {
    const struct {
        const char* name;
        QVariant streams;
        const char* signature;
    } rows[] = {
        {"a(u)", QVariant::fromValue(QList<NodeOnly>{{57}}), "a(u)"},
        {"ai", QVariant::fromValue(QList<int>{57}), "ai"},
        {"position (ss)",
         QVariant::fromValue(QList<Stream>{
             {57,
              {{QStringLiteral("position"), QVariant::fromValue(TextPair{"-67065204", "x"})}}}}),
         "a(ua{sv})"},
    };
    for (const auto& row : rows) {
        started.reset();
        failed.reset();
        QVariantMap results = documented_start();
        results[QStringLiteral("streams")] = row.streams;
        fake().start_results = results;
        auto session = open_session();
        session->start("");
        ASSERT_TRUE(wait_until([this] { return started || failed; })) << row.name;
        ASSERT_TRUE(started) << row.name;
        EXPECT_EQ(started->at("streams").signature, row.signature) << row.name;
        EXPECT_EQ(decode_start_reply(*started).stream_node, 0u) << row.name;
    }
}

// The portal handles each call in a thread of its own, so calls sent together could reach the
// desktop in any order: each pointer call goes out only after the previous one's reply, however
// the reply is learnt of (at the next call's turn, or waited for), and motions that pile up
// meanwhile join.
TEST_F(PortalSessionTest, PointerCallsGoOutOneAtATimeEachAfterThePreviousReply) {
    fake().start_results = documented_start();
    auto session = open_session();
    session->start("");
    ASSERT_TRUE(wait_until([this] { return started.has_value(); }));
    session->open_remote(57);
    ASSERT_TRUE(wait_until([this] { return remote.has_value(); }));
    // One step of a run: the mover's move, the move to a click's place and the click, the next
    // move; then, after the replies, the mover's move alone.
    session->move_pointer({10, 10});
    session->move_pointer_by(2, 3);
    session->move_pointer_by(1, 1);  // joins the distance still waiting
    session->click_left();
    session->move_pointer_by(4, 4);
    ASSERT_TRUE(wait_until([&] { return fake().pointer_calls().size() >= 10; }));
    wait_until([] { return false; }, 150);  // the last reply is in before the next call
    session->move_pointer_by(5, 5);
    const QStringList expected{
        "NotifyPointerMotionAbsolute",
        "NotifyPointerMotionAbsolute answered",
        "NotifyPointerMotion 3,4",
        "NotifyPointerMotion answered",
        "NotifyPointerButton",
        "NotifyPointerButton answered",
        "NotifyPointerButton",
        "NotifyPointerButton answered",
        "NotifyPointerMotion 4,4",
        "NotifyPointerMotion answered",
        "NotifyPointerMotion 5,5",
        "NotifyPointerMotion answered",
    };
    EXPECT_TRUE(wait_until([&] { return fake().pointer_calls().size() >= expected.size(); }));
    EXPECT_EQ(fake().pointer_calls().join('\n').toStdString(), expected.join('\n').toStdString());
    session->close(false);
}

// However the desktop ends or refuses a session, the session machine hears why, once.
TEST_F(PortalSessionTest, EachWayTheDesktopEndsASessionIsToldWithItsReason) {
    QDBusConnection portal(QStringLiteral("fake-portal"));
    const struct {
        const char* name;
        std::function<void()> arrange;  // before the session starts
        std::function<void()> act;      // once it is granted and its stream is asked for
        const char* why;
    } rows[] = {
        {"a request refused with an error",
         [] { fake().refused_method = QStringLiteral("SelectSources"); }, nullptr,
         "The desktop refused to start the session for moving the mouse pointer (SelectSources: "
         "not for you)."},
        {"the stream's remote not handed over", [] { fake().odd_remote = true; }, nullptr,
         "The desktop did not hand over the screen stream, so the run was ended."},
        {"the session closed by the desktop", nullptr,
         [portal]() mutable {
             QDBusMessage closed = QDBusMessage::createSignal(
                 fake().session(), QStringLiteral("org.freedesktop.portal.Session"),
                 QStringLiteral("Closed"));
             closed << QVariantMap();
             portal.send(closed);
         },
         "The desktop ended the screen sharing, so the run was ended."},
        {"the portal's service gone", nullptr,
         [portal]() mutable { portal.unregisterService(kService); },
         "The desktop's portal service stopped, so the run was ended. Press RUN to start a new "
         "one."},
    };
    for (const auto& row : rows) {
        SetUp();
        started.reset();
        failed.reset();
        remote.reset();
        fake().start_results = documented_start();
        if (row.arrange) {
            row.arrange();
        }
        auto session = open_session();
        session->start("");
        ASSERT_TRUE(wait_until([this] { return started || failed; })) << row.name;
        if (started) {
            session->open_remote(57);
            wait_until([this] { return remote || failed; });
        }
        if (row.act) {
            row.act();
        }
        EXPECT_TRUE(wait_until([this] { return failed.has_value(); })) << row.name;
        EXPECT_EQ(failed.value_or(""), row.why) << row.name;
        portal.registerService(kService);
    }
}

TEST_F(PortalSessionTest, ClosingAtExitHasReachedThePortalWhenItReturns) {
    fake().start_results = documented_start();
    auto session = open_session();
    session->start("");
    ASSERT_TRUE(wait_until([this] { return started.has_value(); }));
    session->close(true);
    EXPECT_TRUE(closed(QStringLiteral("/session/"), true));  // no event turned in between
    session.reset();
}

TEST_F(PortalSessionTest, ClosingWhileTheDialogIsOpenClosesTheRequestToo) {
    auto session = open_session();
    session->start("");
    session->close(false);
    EXPECT_TRUE(wait_until([this] { return closed(QStringLiteral("/request/")); }));
    // Whatever the portal still answers reaches no one.
    wait_until([] { return false; }, 200);
    EXPECT_FALSE(started);
    EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace pelmorand

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<IntPair>();
    qDBusRegisterMetaType<TextPair>();
    qDBusRegisterMetaType<NodeOnly>();
    qDBusRegisterMetaType<Stream>();
    qDBusRegisterMetaType<QList<NodeOnly>>();
    qDBusRegisterMetaType<QList<Stream>>();
    ::testing::AddGlobalTestEnvironment(new pelmorand::PrivateBus);
    return RUN_ALL_TESTS();
}
