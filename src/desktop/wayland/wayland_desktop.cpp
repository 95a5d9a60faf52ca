#include "desktop/wayland/wayland_desktop.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>

#include <cmath>

#include "desktop/wayland/cursor_stream.h"
#include "desktop/wayland/portal_session.h"
#include "desktop/wayland/work_area.h"

namespace pelmorand {
namespace {

// The session's course at info level, shown when asked for (QT_LOGGING_RULES); failures as warnings.
Q_LOGGING_CATEGORY(wayland_log, "pelmorand.wayland", QtWarningMsg)

// Once a second: its limits are 5 and 10 s, which a second more does not change.
constexpr int kWatchdogMs = 1000;

}  // namespace

WaylandInput::WaylandInput(unsigned remote_desktop_version, PortalDesktop desktop,
                           std::string grant_file, std::function<void()> tell_first,
                           std::unique_ptr<IdleTimeSource> idle_time)
    : idle_time_(std::move(idle_time)), desktop_(desktop) {
    clock_.start();
    SessionMachine::Parts parts;
    parts.remote_desktop_version = remote_desktop_version;
    parts.desktop = desktop;
    parts.grant = GrantStore(std::move(grant_file));
    parts.tell_first = std::move(tell_first);
    parts.connect_portal = [remote_desktop_version](PortalAnswers answers) {
        return std::make_unique<PortalSession>(remote_desktop_version, std::move(answers));
    };
    parts.open_stream = [](StreamReports reports) {
        return std::make_unique<CursorStream>(std::move(reports));
    };
    parts.now = [this] { return now(); };
    // Tied to this object: what is still queued when it goes is dropped, and the session machine
    // cleans up its ended sessions itself then.
    parts.later = [this](std::function<void()> function) {
        QTimer::singleShot(0, this, std::move(function));
    };
    parts.monitor_chosen = [this] { shared_screen_ = capture_screen(); };
    parts.log = [](const std::string& line) { qCInfo(wayland_log) << line.c_str(); };
    session_ = std::make_unique<SessionMachine>(std::move(parts));

    // Only while a session is on: without one there is nothing to watch, and no reason to wake.
    watchdog_.setInterval(kWatchdogMs);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        session_->tick();
        if (session_->phase() == SessionMachine::Phase::Idle) {
            watchdog_.stop();
        }
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* removed) {
        if (removed == shared_screen_) {
            session_->fail("The shared monitor was disconnected, so the run was ended.");
        }
    });
}

WaylandInput::~WaylandInput() {
    watchdog_.stop();
    session_.reset();
}

double WaylandInput::now() const { return static_cast<double>(clock_.elapsed()) / 1000.0; }

void WaylandInput::begin() {
    session_->begin();
    if (session_->phase() != SessionMachine::Phase::Idle && !watchdog_.isActive()) {
        watchdog_.start();
    }
}

EnterKeyState WaylandInput::read() {
    const bool pressed = enter_pressed_;
    enter_pressed_ = false;
    return {pressed, pressed};
}

void WaylandInput::pointed_and_pressed(ScreenPoint at) {
    qCInfo(wayland_log, "pointed at %d,%d", at.x, at.y);
    session_->pointed(at);
    enter_pressed_ = true;
}

void WaylandInput::pointed_and_pressed(QScreen* screen, double local_x, double local_y,
                                       int window_width, int window_height) {
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    const LogicalPoint corner = maximised_window_corner(
        desktop_, {double(area.width()), double(area.height())},
        {double(window_width), double(window_height)});
    if (corner.x != 0 || corner.y != 0) {
        qCInfo(wayland_log, "the overlay stands at %g,%g, after the desktop's panels", corner.x,
               corner.y);
    }
    local_x += corner.x;
    local_y += corner.y;
    const std::optional<SharedMonitor>& monitor = session_->monitor();
    // On the shared monitor the stream's scale maps it, as it maps the pointer's reports.
    const double scale = monitor && shared_screen_ == screen ? monitor->scale()
                                                             : screen->devicePixelRatio();
    pointed_and_pressed(physical_point({area.x(), area.y()}, local_x, local_y, scale));
}

ScreenRect WaylandInput::primary_monitor() {
    if (const std::optional<SharedMonitor>& monitor = session_->monitor()) {
        return monitor->physical();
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
    if (const std::optional<SharedMonitor>& monitor = session_->monitor()) {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->geometry().topLeft() == QPoint(monitor->logical.x, monitor->logical.y)) {
                return screen;
            }
        }
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace pelmorand
