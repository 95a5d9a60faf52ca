#include "tests/support/fake_desktop.h"

#include "tests/support/portable.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace pelmorand::testing {

ScreenPoint FakePointer::position() { return desktop_.cursor; }

void FakePointer::move_to(ScreenPoint to) {
    desktop_.cursor = to;
    desktop_.events.push_back({FakeDesktop::Event::Kind::Move, to, {}, {}, {}});
}

void FakePointer::left_click() {
    desktop_.events.push_back({FakeDesktop::Event::Kind::Click, desktop_.cursor, {}, {}, {}});
}

EnterKeyState FakeEnterKey::read() {
    if (desktop_.enter_states.empty()) {
        return {};
    }
    const EnterKeyState state = desktop_.enter_states.front();
    desktop_.enter_states.pop_front();
    return state;
}

bool FakeBrowser::open(const WebAddress& address) {
    desktop_.events.push_back({FakeDesktop::Event::Kind::Url, {}, address.text(), {}, {}});
    return desktop_.url_opener_works;
}

double FakeClock::seconds_since_start_day() { return desktop_.now; }

void FakeSound::beep() { desktop_.events.push_back({FakeDesktop::Event::Kind::Beep, {}, {}, {}, {}}); }

void FakeDialogs::message_box(const std::string& text, const std::string& title) {
    desktop_.events.push_back({FakeDesktop::Event::Kind::MessageBox, {}, text, title, {}});
}

std::string FakeDialogs::open_file(const std::vector<FileFilter>& filters) {
    desktop_.events.push_back({FakeDesktop::Event::Kind::FileDialog, {}, {}, {}, filters});
    return desktop_.dialog_answer;
}

ScreenRect FakeScreen::primary_monitor() { return desktop_.monitor; }

std::string FakeProgramFiles::program_folder() { return desktop_.folder; }

float FakeRandom::next_fraction() {
    if (desktop_.fractions.empty()) {
        return 0;
    }
    const float r = desktop_.fractions.front();
    desktop_.fractions.pop_front();
    return r;
}

LocalTime FakeLocalClock::now() {
    const auto whole = static_cast<long long>(std::floor(desktop_.now));
    const long long day = whole >= 0 ? whole / 86400 : (whole - 86399) / 86400;
    const int weekday = static_cast<int>(((desktop_.start_weekday + day) % 7 + 7) % 7);
    return {weekday, static_cast<int>(whole - day * 86400)};
}

void FakeKeepAwake::hold() { desktop_.keep_awake_calls.push_back("hold"); }

void FakeKeepAwake::release() { desktop_.keep_awake_calls.push_back("release"); }

bool FakeSessionLock::locked() { return desktop_.session_locked; }

FakeDesktop::FakeDesktop() {
    folder = created_folder_ = make_temp_folder("pelmorand-test");
}

FakeDesktop::~FakeDesktop() {
    std::error_code ignored;
    std::filesystem::remove_all(created_folder_, ignored);
}

std::vector<FakeDesktop::Event> FakeDesktop::of_kind(Event::Kind kind) const {
    std::vector<Event> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [kind](const Event& e) { return e.kind == kind; });
    return out;
}

std::vector<ScreenPoint> FakeDesktop::moves() const {
    std::vector<ScreenPoint> out;
    for (const auto& e : of_kind(Event::Kind::Move)) out.push_back(e.point);
    return out;
}

std::vector<ScreenPoint> FakeDesktop::clicks() const {
    std::vector<ScreenPoint> out;
    for (const auto& e : of_kind(Event::Kind::Click)) out.push_back(e.point);
    return out;
}

std::vector<std::string> FakeDesktop::urls() const {
    std::vector<std::string> out;
    for (const auto& e : of_kind(Event::Kind::Url)) out.push_back(e.text);
    return out;
}

int FakeDesktop::beeps() const { return static_cast<int>(of_kind(Event::Kind::Beep).size()); }

std::vector<FakeDesktop::Event> FakeDesktop::message_boxes() const {
    return of_kind(Event::Kind::MessageBox);
}

}  // namespace pelmorand::testing
