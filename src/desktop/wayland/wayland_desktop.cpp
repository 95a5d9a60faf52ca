#include "desktop/wayland/wayland_desktop.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <canberra.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "desktop/wayland/cursor_stream.h"
#include "desktop/wayland/idle_notify.h"
#include "desktop/wayland/portal_session.h"

namespace pelmorand {
namespace {

// The session's course at info level, shown when asked for (QT_LOGGING_RULES); failures as warnings.
Q_LOGGING_CATEGORY(wayland_log, "pelmorand.wayland", QtWarningMsg)
// Every move and report, for tracing the echo detection (off unless asked for).
Q_LOGGING_CATEGORY(pointer_log, "pelmorand.wayland.pointer", QtWarningMsg)

constexpr int kWatchdogMs = 500;
constexpr double kNegotiationSeconds = 10;
// Mutter answers a move within about 100 ms; reports missing for this long mean the stream died.
constexpr double kReportsOverdueSeconds = 5;

bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

std::string read_token(const std::string& path) {
    std::ifstream in(path);
    std::string token;
    std::getline(in, token);
    return token;
}

// Replaced whole: written beside, then renamed over the old file.
void write_token(const std::string& path, const std::string& token) {
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << token << '\n';
        if (!out.flush()) {
            qCWarning(wayland_log) << "cannot write" << temporary.c_str();
            std::remove(temporary.c_str());
            return;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        qCWarning(wayland_log) << "cannot replace" << path.c_str();
        std::remove(temporary.c_str());
    }
}

// Deleted once the current event is handled: a session or stream may be ended from inside its
// own report.
template <typename Object>
void delete_later(std::unique_ptr<Object>& object) {
    if (!object) {
        return;
    }
    Object* released = object.release();
    QTimer::singleShot(0, QCoreApplication::instance(), [released] { delete released; });
}

}  // namespace

WaylandInput::WaylandInput(unsigned remote_desktop_version, std::string grant_file,
                           std::function<void()> tell_first,
                           std::unique_ptr<IdleNotify> idle_notify)
    : version_(remote_desktop_version),
      grant_file_(std::move(grant_file)),
      tell_first_(std::move(tell_first)),
      idle_notify_(std::move(idle_notify)) {
    clock_.start();
    watchdog_.setInterval(kWatchdogMs);
    connect(&watchdog_, &QTimer::timeout, this, [this] { watch_stream(); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* removed) {
        if (phase_ != Phase::Idle && removed == shared_screen_) {
            fail("The shared monitor was disconnected, so the run was ended.");
        }
    });
}

WaylandInput::~WaylandInput() {
    stream_.reset();
    portal_.reset();
}

double WaylandInput::now() const { return static_cast<double>(clock_.elapsed()) / 1000.0; }

ScreenPoint WaylandInput::position() { return echo_.position(); }

void WaylandInput::move_to(ScreenPoint to) {
    qCDebug(pointer_log, "move %d,%d", to.x, to.y);
    echo_.moved(to, now());
    if (phase_ != Phase::Running || !portal_ || !monitor_) {
        return;
    }
    const LogicalPoint target = monitor_->to_stream(to);
    if (last_sent_) {
        // By the distance from the last place: a movement of the user in between stays in the
        // pointer's place and shows in the echo, where an absolute move would wipe it out
        // before the desktop reported it.
        const LogicalPoint from = monitor_->to_stream(*last_sent_);
        portal_->move_pointer_by(target.x - from.x, target.y - from.y);
    } else {
        portal_->move_pointer(target);
    }
    last_sent_ = to;
}

void WaylandInput::left_click() {
    if (phase_ == Phase::Running && portal_) {
        portal_->click_left();
    }
}

EnterKeyState WaylandInput::read() {
    const bool pressed = enter_pressed_;
    enter_pressed_ = false;
    return {pressed, pressed};
}

void WaylandInput::pointed_and_pressed(ScreenPoint at) {
    qCInfo(wayland_log, "pointed at %d,%d", at.x, at.y);
    echo_.pointed(at);
    enter_pressed_ = true;
}

void WaylandInput::pointed_and_pressed(QScreen* screen, double local_x, double local_y) {
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    // On the shared monitor the stream's scale maps it, as it maps the pointer's reports.
    const double scale = monitor_ && shared_screen_ == screen ? monitor_->scale()
                                                              : screen->devicePixelRatio();
    pointed_and_pressed(physical_point({area.x(), area.y()}, local_x, local_y, scale));
}

ScreenRect WaylandInput::primary_monitor() {
    if (monitor_) {
        return monitor_->physical();
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    const QRect area = screen->geometry();
    const double scale = screen->devicePixelRatio();
    const ScreenPoint corner = physical_point({area.x(), area.y()}, 0, 0, scale);
    return {corner.x, corner.y, static_cast<int32_t>(std::lround(area.width() * scale)),
            static_cast<int32_t>(std::lround(area.height() * scale))};
}

QScreen* WaylandInput::capture_screen() const {
    if (monitor_) {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->geometry().topLeft() == QPoint(monitor_->logical.x, monitor_->logical.y)) {
                return screen;
            }
        }
    }
    return QGuiApplication::primaryScreen();
}

void WaylandInput::begin() {
    if (phase_ != Phase::Idle) {
        return;
    }
    failure_.reset();
    phase_ = Phase::Asking;
    qCInfo(wayland_log, "run session asked for");
    if (file_exists(grant_file_)) {
        open_session();
        return;
    }
    // Told once, before the desktop's dialog first appears; after the run's start has been
    // handled, so the window is already out of the way.
    QTimer::singleShot(0, this, [this] {
        if (phase_ != Phase::Asking) {
            return;
        }
        tell_first_();
        write_token(grant_file_, "");
        if (phase_ == Phase::Asking && !portal_) {
            open_session();
        }
    });
}

void WaylandInput::open_session() {
    const QString token =
        version_ >= 2 ? QString::fromStdString(read_token(grant_file_)) : QString();
    portal_ = std::make_unique<PortalSession>(
        version_,
        [this](const PortalSession::Started& started) {
            if (version_ >= 2) {
                // Each grant works once: the next start offers the new one.
                write_token(grant_file_, started.restore_token.toStdString());
            }
            monitor_ = SharedMonitor{started.monitor};
            shared_screen_ = capture_screen();
            echo_.restart_reports();
            stream_ = std::make_unique<CursorStream>(CursorStream::Handlers{
                [this](int32_t width, int32_t height) {
                    if (!monitor_) {
                        return;
                    }
                    monitor_->buffer_width = width;
                    monitor_->buffer_height = height;
                    if (phase_ == Phase::Streaming) {
                        last_sent_.reset();
                        qCInfo(wayland_log, "sharing the monitor at %d,%d (%dx%d logical, %dx%d pixels)",
                               monitor_->logical.x, monitor_->logical.y, monitor_->logical.width,
                               monitor_->logical.height, width, height);
                        phase_ = Phase::Running;
                        echo_.restart_reports();
                    }
                },
                [this](int32_t x, int32_t y) {
                    qCDebug(pointer_log, "report %d,%d", x, y);
                    if (monitor_ && phase_ == Phase::Running &&
                        echo_.reported(monitor_->from_stream(x, y), now())) {
                        last_sent_.reset();  // the next move puts the pointer in place again
                    }
                },
                [this] {
                    fail("The desktop stopped the screen stream (was the shared monitor "
                         "disconnected?), so the run was ended.");
                }});
            std::string error;
            if (!stream_->open(started.pipewire_fd, started.stream_node, error)) {
                fail("The screen stream could not be read (" + error + "), so the run was ended.");
                return;
            }
            phase_ = Phase::Streaming;
            negotiation_deadline_ = now() + kNegotiationSeconds;
            watchdog_.start();
        },
        [this](const QString& why) { fail(why.toStdString()); });
    portal_->start(token);
}

void WaylandInput::watch_stream() {
    if (phase_ == Phase::Streaming && now() > negotiation_deadline_) {
        fail("The desktop did not start the screen stream, so the run was ended.");
    } else if (phase_ == Phase::Running && echo_.answer_overdue(now(), kReportsOverdueSeconds)) {
        fail("The desktop stopped reporting where the mouse pointer is, so the run was ended.");
    }
}

void WaylandInput::fail(const std::string& why) {
    if (phase_ == Phase::Idle) {
        return;
    }
    qCInfo(wayland_log) << "run session ended:" << why.c_str();
    failure_ = why;
    phase_ = Phase::Idle;
    watchdog_.stop();
    delete_later(stream_);
    delete_later(portal_);
}

void WaylandInput::end() {
    if (phase_ != Phase::Idle) {
        qCInfo(wayland_log, "run session closed");
    }
    phase_ = Phase::Idle;
    failure_.reset();
    watchdog_.stop();
    delete_later(stream_);
    delete_later(portal_);
}

std::optional<std::string> WaylandInput::take_failure() {
    std::optional<std::string> failure = std::move(failure_);
    failure_.reset();
    return failure;
}

void WaylandInput::ask_idle_time() {
    if (idle_asked_) {
        return;
    }
    idle_asked_ = true;
    const QString service = QStringLiteral("org.gnome.Mutter.IdleMonitor");
    const QDBusMessage message = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), service,
        QStringLiteral("GetIdletime"));
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        idle_asked_ = false;
        const QDBusPendingReply<quint64> reply = *call;
        if (reply.isError()) {
            qCWarning(wayland_log) << "idle time unknown:" << reply.error().message();
            return;
        }
        idle_at_answer_ = static_cast<double>(reply.value()) / 1000.0;
        idle_answered_at_ = now();
    });
}

std::optional<double> WaylandInput::idle_seconds() {
    if (idle_notify_) {
        return idle_notify_->idle_seconds();
    }
    ask_idle_time();
    if (!idle_at_answer_) {
        return 0.0;  // not known yet: as if the user were active, so no autorun comes early
    }
    return *idle_at_answer_ + (now() - idle_answered_at_);
}

CanberraSound::CanberraSound() {
    if (ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return;
    }
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Pelmorand",
                            CA_PROP_APPLICATION_ID, "org.pelmorand.Pelmorand", nullptr);
}

CanberraSound::~CanberraSound() {
    if (context_ != nullptr) {
        ca_context_destroy(context_);
    }
}

void CanberraSound::beep() {
    const int result = context_ == nullptr
                           ? CA_ERROR_NOTAVAILABLE
                           : ca_context_play(context_, 0, CA_PROP_EVENT_ID, "bell",
                                             CA_PROP_EVENT_DESCRIPTION, "Pelmorand beep", nullptr);
    if (result != CA_SUCCESS && !failure_logged_) {
        failure_logged_ = true;
        qCWarning(wayland_log) << "cannot play the desktop's bell:" << ca_strerror(result);
    }
}

}  // namespace pelmorand
