#pragma once

// A minimal client of the desktop portal's RemoteDesktop and ScreenCast interfaces, so that the
// harness can prove on its own that its robot answers the real portal dialog: it asks for the
// pointer and keyboard and a monitor stream with cursor metadata, as the program does.

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <string>

namespace pelmorand::wayland_e2e {

// The RemoteDesktop portal's interface version, read from its `version` property; nothing when
// the portal does not answer. Version 2 and later keep a grant between sessions.
std::optional<unsigned> remote_desktop_portal_version();

class PortalRemoteDesktopClient : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        std::uint32_t response = 2;  // the portal's: 0 granted, 1 cancelled by the user, 2 other
        std::uint32_t devices = 0;   // granted device types: 1 keyboard, 2 pointer
        std::optional<std::uint32_t> stream_node;  // the granted stream's PipeWire node
        std::string failure;                       // a call that failed outright, if any
    };

    PortalRemoteDesktopClient();
    ~PortalRemoteDesktopClient() override;

    // Sends CreateSession, SelectDevices, SelectSources and Start, each after the previous one's
    // answer; Start waits on the user's answer in the portal dialog. Returns at once. Without
    // `with_stream` no monitor is asked for (SelectSources left out): pointer and keyboard
    // alone, which a desktop that cannot stream its screen still grants.
    void begin(bool with_stream = true);
    // Set once Start answered or a step failed.
    const std::optional<Outcome>& outcome() const { return outcome_; }
    // After a grant: moves the pointer to (x, y) of the granted stream through the portal.
    bool move_pointer(double x, double y);
    // After a grant: moves the pointer by (dx, dy) logical pixels, needing no stream.
    bool move_pointer_by(double dx, double dy);
    // After a grant: presses and releases the key of X keysym `keysym`.
    bool tap_key(std::uint32_t keysym);

private slots:
    void on_response(uint response, const QVariantMap& results);

private:
    enum class Step { None, CreateSession, SelectDevices, SelectSources, Start };
    void request(Step step, const QString& interface, const QString& method,
                 QList<QVariant> arguments_before_options, QVariantMap options);
    void fail(const std::string& why);

    Step step_ = Step::None;
    QString session_;
    QString request_path_;
    int token_ = 0;  // this client's session number
    bool with_stream_ = true;
    std::optional<Outcome> outcome_;
};

}  // namespace pelmorand::wayland_e2e
