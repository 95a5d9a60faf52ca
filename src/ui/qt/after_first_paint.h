#pragma once

#include <QWidget>
#include <functional>

namespace pelmorand {

// Runs `work` once, in the event loop's next turn after `window` was first painted: what the
// program sets up at start but the window does not show (the desktop's session services, the
// tray icon) waits until the user sees the window. A window that is never painted (its desktop
// shows nothing, say) gets the work after `latest_ms` all the same.
void after_first_paint(QWidget& window, std::function<void()> work, int latest_ms = 2000);

}  // namespace pelmorand
