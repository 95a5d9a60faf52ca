#include "app/deferred_wayland_input.h"

#include <QGuiApplication>
#include <cmath>

#include "desktop/wayland/shared_monitor.h"

namespace pelmorand {

void DeferredWaylandInput::move_to(ScreenPoint to) {
    if (input_) {
        input_->move_to(to);
    }
}

void DeferredWaylandInput::left_click() {
    if (input_) {
        input_->left_click();
    }
}

ScreenRect DeferredWaylandInput::primary_monitor() {
    if (input_) {
        return input_->primary_monitor();
    }
    // Before the answer only the start-up asks, for a circle that a run's session centres anew.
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

void DeferredWaylandInput::begin() {
    if (input_) {
        input_->begin();
    }
}

void DeferredWaylandInput::end() {
    if (input_) {
        input_->end();
    }
}

std::optional<std::string> DeferredWaylandInput::take_failure() {
    return input_ ? input_->take_failure() : std::nullopt;
}

std::optional<double> DeferredWaylandInput::idle_seconds() {
    return input_ ? input_->idle_seconds() : std::nullopt;
}

std::optional<std::string> DeferredWaylandInput::waiting_for_desktop() {
    if (input_) {
        return std::nullopt;
    }
    return "Waiting for the desktop's portals to say what they offer (at most 10 seconds).";
}

void DeferredWaylandInput::pointed_and_pressed(QScreen* screen, double local_x, double local_y,
                                               int window_width, int window_height) {
    if (input_) {
        input_->pointed_and_pressed(screen, local_x, local_y, window_width, window_height);
    }
}

QScreen* DeferredWaylandInput::capture_screen() const {
    return input_ ? input_->capture_screen() : QGuiApplication::primaryScreen();
}

}  // namespace pelmorand
