#include "app/software_painting.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace pelmorand {
namespace {

constexpr char kNoIntegration[] = "none";

QtMessageHandler toolkit_handler = nullptr;
bool refusal_said = false;

// The toolkit says twice that it found no plugin named "none", which is what was asked for:
// those two lines are left out, every other message goes on as before.
void leave_out_the_chosen_refusal(QtMsgType type, const QMessageLogContext& context,
                                  const QString& message) {
    if (type == QtWarningMsg && context.category != nullptr &&
        qstrcmp(context.category, "qt.qpa.wayland") == 0) {
        if (message.startsWith(QStringLiteral("Failed to load client buffer integration:")) &&
            message.contains(QLatin1String(kNoIntegration))) {
            refusal_said = true;
            return;
        }
        if (refusal_said &&
            message.startsWith(QStringLiteral("Available client buffer integrations:"))) {
            refusal_said = false;
            return;
        }
    }
    refusal_said = false;
    if (toolkit_handler != nullptr) {
        toolkit_handler(type, context, message);
    }
}

}  // namespace

void paint_wayland_windows_in_software() {
    // The toolkit asks its client buffer integration (by default "wayland-egl", which opens an
    // EGL display) whether OpenGL is there, and a window shown anew may ask again; no window of
    // the program draws with OpenGL, and without an integration every window keeps its
    // shared-memory buffers. A name the toolkit has no plugin for chooses none.
    if (!qEnvironmentVariableIsEmpty("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION")) {
        return;
    }
    qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", QByteArray(kNoIntegration));
    toolkit_handler = qInstallMessageHandler(leave_out_the_chosen_refusal);
}

}  // namespace pelmorand
