#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace pelmorand::testing {

class FakeDesktop;

// One fake per capability. Each records what it was asked in its desktop's one ordered event
// list and answers from the values the test set on the desktop.
class FakePointer final : public Pointer {
public:
    explicit FakePointer(FakeDesktop& desktop) : desktop_(desktop) {}
    ScreenPoint position() override;
    void move_to(ScreenPoint to) override;
    void left_click() override;

private:
    FakeDesktop& desktop_;
};

class FakeEnterKey final : public EnterKey {
public:
    explicit FakeEnterKey(FakeDesktop& desktop) : desktop_(desktop) {}
    EnterKeyState read() override;

private:
    FakeDesktop& desktop_;
};

class FakeBrowser final : public Browser {
public:
    explicit FakeBrowser(FakeDesktop& desktop) : desktop_(desktop) {}
    bool open(const WebAddress& address) override;

private:
    FakeDesktop& desktop_;
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(FakeDesktop& desktop) : desktop_(desktop) {}
    double seconds_since_start_day() override;

private:
    FakeDesktop& desktop_;
};

class FakeSound final : public Sound {
public:
    explicit FakeSound(FakeDesktop& desktop) : desktop_(desktop) {}
    void beep() override;

private:
    FakeDesktop& desktop_;
};

class FakeDialogs final : public Dialogs {
public:
    explicit FakeDialogs(FakeDesktop& desktop) : desktop_(desktop) {}
    void message_box(const std::string& text, const std::string& title) override;
    std::string open_file(const std::vector<FileFilter>& filters) override;

private:
    FakeDesktop& desktop_;
};

class FakeScreen final : public Screen {
public:
    explicit FakeScreen(FakeDesktop& desktop) : desktop_(desktop) {}
    ScreenRect primary_monitor() override;

private:
    FakeDesktop& desktop_;
};

class FakeProgramFiles final : public ProgramFiles {
public:
    explicit FakeProgramFiles(FakeDesktop& desktop) : desktop_(desktop) {}
    std::string program_folder() override;

private:
    FakeDesktop& desktop_;
};

class FakeRandom final : public RandomSource {
public:
    explicit FakeRandom(FakeDesktop& desktop) : desktop_(desktop) {}
    float next_fraction() override;

private:
    FakeDesktop& desktop_;
};

class FakeLocalClock final : public LocalClock {
public:
    explicit FakeLocalClock(FakeDesktop& desktop) : desktop_(desktop) {}
    LocalTime now() override;

private:
    FakeDesktop& desktop_;
};

class FakeKeepAwake final : public KeepAwake {
public:
    explicit FakeKeepAwake(FakeDesktop& desktop) : desktop_(desktop) {}
    void hold() override;
    void release() override;

private:
    FakeDesktop& desktop_;
};

class FakeSessionLock final : public SessionLock {
public:
    explicit FakeSessionLock(FakeDesktop& desktop) : desktop_(desktop) {}
    bool locked() override;

private:
    FakeDesktop& desktop_;
};

// A desktop that records what it was asked, in order, and lets a test set the cursor, the
// Enter key, the random fractions, the dialog's answer, the monitor and the time. It converts to
// the Desktop bundle the logic takes.
class FakeDesktop final {
public:
    struct Event {
        enum class Kind { Move, Click, Url, Beep, MessageBox, FileDialog };
        Kind kind;
        ScreenPoint point;  // Move: the target; Click: where the cursor stood
        std::string text;   // Url: the address; MessageBox: the text
        std::string title;  // MessageBox: the title
        std::vector<FileFilter> filters;  // FileDialog: the type list
        bool operator==(const Event&) const = default;
    };

    // The program folder is a fresh empty temporary folder, removed again with the desktop, so
    // no test reads or writes the files of another.
    FakeDesktop();
    ~FakeDesktop();
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    Desktop bundle() {
        Desktop desktop{pointer_, enter_key_, browser_, clock_, sound_,
                        dialogs_, screen_,    files_,   random_};
        desktop.list_reading = list_reading;
        desktop.local_clock = &local_clock_;
        desktop.keep_awake = &keep_awake_;
        desktop.session_lock = &session_lock_;
        return desktop;
    }
    operator Desktop() { return bundle(); }  // NOLINT: lets tests hand the fake over as it is
    Clock& clock() { return clock_; }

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
    ScreenRect monitor{0, 0, 1024, 768};
    std::string folder;
    std::deque<EnterKeyState> enter_states;  // answered in turn; nothing pressed once empty
    std::deque<float> fractions;             // answered in turn; 0 once empty
    std::string dialog_answer;               // what the open-file dialog returns
    bool url_opener_works = true;
    // Lists are read within the call that loads them, so a test sees the result at once; a test
    // of the worker thread sets OnWorkerThread.
    ListReading list_reading = ListReading::InTheCall;
    std::vector<Event> events;
    // The local wall clock follows `now`: `start_weekday` is the day of now = 0 (0 Monday).
    int start_weekday = 0;
    bool session_locked = false;
    // What the keep-awake was asked, in order: "hold" and "release".
    std::vector<std::string> keep_awake_calls;

private:
    std::vector<Event> of_kind(Event::Kind kind) const;

    std::string created_folder_;
    FakePointer pointer_{*this};
    FakeEnterKey enter_key_{*this};
    FakeBrowser browser_{*this};
    FakeClock clock_{*this};
    FakeSound sound_{*this};
    FakeDialogs dialogs_{*this};
    FakeScreen screen_{*this};
    FakeProgramFiles files_{*this};
    FakeRandom random_{*this};
    FakeLocalClock local_clock_{*this};
    FakeKeepAwake keep_awake_{*this};
    FakeSessionLock session_lock_{*this};
};

// The Enter key held down after a press since the last read: the one state a capture takes.
inline constexpr EnterKeyState kFreshPress{true, true};

}  // namespace pelmorand::testing
