#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace pelmorand::testing {

// A desktop that records what it was asked, in order, and lets a test set the cursor, the
// Enter state, the random fractions, the dialog's answer and the time.
class FakeDesktop final : public Desktop {
public:
    struct Event {
        enum class Kind { Move, Click, Url, Beep, MessageBox, FileDialog };
        Kind kind;
        ScreenPoint point;  // Move: the target; Click: where the cursor stood
        std::string text;   // Url: the address; MessageBox: the text; FileDialog: the filter
        std::string title;  // MessageBox: the title
        bool operator==(const Event&) const = default;
    };

    // The program folder is a fresh empty temporary folder, removed again with the desktop, so
    // no test reads or writes the files of another.
    FakeDesktop();
    ~FakeDesktop() override;

    ScreenPoint cursor_pos() override { return cursor; }
    void set_cursor_pos(int32_t x, int32_t y) override;
    void left_click() override;
    int16_t enter_key_state() override;
    bool open_url(const std::string& url) override;
    double clock_seconds() override { return now; }
    void beep() override;
    float random_fraction() override;
    void message_box(const std::string& text, const std::string& title) override;
    std::string open_file_dialog(const std::string& filter) override;
    ScreenSize screen_size() override { return screen; }
    std::string program_folder() override { return folder; }

    // Moves the clock on by `seconds`.
    void advance(double seconds) { now += seconds; }

    std::vector<ScreenPoint> moves() const;
    std::vector<ScreenPoint> clicks() const;
    std::vector<std::string> urls() const;
    int beeps() const;
    std::vector<Event> message_boxes() const;
    void clear_events() { events.clear(); }

    ScreenPoint cursor;
    double now = 36000;  // 10:00 in the morning
    ScreenSize screen{1024, 768};
    std::string folder;
    std::deque<int16_t> enter_states;  // answered in turn; 0 once empty
    std::deque<float> fractions;       // answered in turn; 0 once empty
    std::string dialog_answer;         // what the open-file dialog returns
    bool url_opener_works = true;
    std::vector<Event> events;

private:
    std::string created_folder_;
    std::vector<Event> of_kind(Event::Kind kind) const;
};

}  // namespace pelmorand::testing
