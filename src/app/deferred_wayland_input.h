#pragma once

#include <QScreen>
#include <memory>
#include <optional>
#include <string>

#include "desktop/wayland/wayland_desktop.h"
#include "platform/enter_key.h"
#include "platform/pointer.h"
#include "platform/run_session.h"
#include "platform/screen.h"

namespace pelmorand {

// The Wayland backend as the window sees it from its first paint on, while the desktop's portals
// are still being asked what they offer: until the answer has come, no run can start (the reason
// is waiting_for_desktop()), the pointer reads (0, 0) and moves nowhere, and the monitor is the
// toolkit's primary screen. Once answered, every call goes to the real backend.
class DeferredWaylandInput final : public Pointer,
                                   public EnterKey,
                                   public Screen,
                                   public RunSession {
public:
    // The portals answered and the program can run: from now on `input` serves.
    void answered(std::unique_ptr<WaylandInput> input) { input_ = std::move(input); }
    bool has_answered() const { return input_ != nullptr; }

    ScreenPoint position() override { return input_ ? input_->position() : ScreenPoint{}; }
    void move_to(ScreenPoint to) override;
    void left_click() override;
    EnterKeyState read() override { return input_ ? input_->read() : EnterKeyState{}; }
    ScreenRect primary_monitor() override;

    void begin() override;
    void end() override;
    bool ready() override { return input_ && input_->ready(); }
    std::optional<std::string> take_failure() override;
    std::optional<double> idle_seconds() override;
    std::optional<std::string> waiting_for_desktop() override;

    void pointed_and_pressed(QScreen* screen, double local_x, double local_y, int window_width,
                             int window_height);
    QScreen* capture_screen() const;

private:
    std::unique_ptr<WaylandInput> input_;
};

}  // namespace pelmorand
