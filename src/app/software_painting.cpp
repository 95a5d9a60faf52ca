#include "app/software_painting.h"

#include <QByteArray>
#include <QtGlobal>

namespace pelmorand {

void paint_wayland_windows_in_software() {
    // The toolkit asks its client buffer integration (by default "wayland-egl", which opens an
    // EGL display) whether OpenGL is there, and a window shown anew may ask again; no window of
    // the program draws with OpenGL, and without an integration every window keeps its
    // shared-memory buffers. A name the toolkit has no plugin for chooses none.
    if (qEnvironmentVariableIsEmpty("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION")) {
        qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", QByteArray("none"));
    }
}

}  // namespace pelmorand
