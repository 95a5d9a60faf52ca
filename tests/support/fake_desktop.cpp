#include "tests/support/fake_desktop.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace pelmorand::testing {

FakeDesktop::FakeDesktop() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pelmorand-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary program folder");
    }
    folder = created_folder_ = pattern;
}

FakeDesktop::~FakeDesktop() {
    std::error_code ignored;
    std::filesystem::remove_all(created_folder_, ignored);
}

void FakeDesktop::set_cursor_pos(int32_t x, int32_t y) {
    cursor = {x, y};
    events.push_back({Event::Kind::Move, cursor, {}, {}});
}

void FakeDesktop::left_click() { events.push_back({Event::Kind::Click, cursor, {}, {}}); }

int16_t FakeDesktop::enter_key_state() {
    if (enter_states.empty()) {
        return 0;
    }
    const int16_t state = enter_states.front();
    enter_states.pop_front();
    return state;
}

bool FakeDesktop::open_url(const std::string& url) {
    events.push_back({Event::Kind::Url, {}, url, {}});
    return url_opener_works;
}

void FakeDesktop::beep() { events.push_back({Event::Kind::Beep, {}, {}, {}}); }

float FakeDesktop::random_fraction() {
    if (fractions.empty()) {
        return 0;
    }
    const float r = fractions.front();
    fractions.pop_front();
    return r;
}

void FakeDesktop::message_box(const std::string& text, const std::string& title) {
    events.push_back({Event::Kind::MessageBox, {}, text, title});
}

std::string FakeDesktop::open_file_dialog(const std::string& filter) {
    events.push_back({Event::Kind::FileDialog, {}, filter, {}});
    return dialog_answer;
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
