#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/fixed_seed_random.h"
#include "platform/x11/x11_input.h"

namespace pelmorand {

// The desktop of a Linux X11 session: the pointer, clicks and the Enter key through the
// program's own X connection, everything else through Qt. Needs the QApplication to exist.
class QtDesktop final : public Desktop {
public:
    explicit QtDesktop(std::unique_ptr<X11Input> input);

    ScreenPoint cursor_pos() override { return input_->cursor_pos(); }
    void set_cursor_pos(int32_t x, int32_t y) override { input_->set_cursor_pos(x, y); }
    void left_click() override { input_->left_click(); }
    int16_t enter_key_state() override { return input_->enter_key_state(); }
    bool open_url(const std::string& url) override;
    double clock_seconds() override;
    void beep() override;
    float random_fraction() override { return random_.next(); }
    void message_box(const std::string& text, const std::string& title) override;
    std::string open_file_dialog(const std::string& filter) override;
    ScreenSize screen_size() override { return input_->screen_size(); }
    std::string program_folder() override;

private:
    std::unique_ptr<X11Input> input_;
    FixedSeedRandom random_;
    double start_seconds_since_midnight_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// The backend's own last check before the browser, whatever its caller checked already: an
// absolute http or https URL with a host, or a bare "www." host, which gets "http://". Anything
// else (files, other schemes, options, text with control characters) is never opened.
std::optional<QUrl> browser_url(const std::string& text);

// "desc|*.a;*.b|desc|*.c" as Qt's name filters: "desc (*.a *.b)", "desc (*.c)".
QStringList qt_name_filters(const std::string& filter);

// A message as the box shows it: a lone CR, as in texts written for Windows, is a line break.
QString message_text(const std::string& text);

}  // namespace pelmorand
