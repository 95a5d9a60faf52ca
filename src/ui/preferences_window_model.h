#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/preferences.h"
#include "platform/login_start.h"

namespace pelmorand {

// The Preferences window without its widgets: what its controls show while the user edits, and
// what OK does with it. It starts from the preferences in force and from the desktop's own record
// of the start at login; nothing is kept until OK, and Cancel simply drops the model.
class PreferencesWindowModel {
public:
    // Keeps `preferences` (pelmorand.ini and the rules that follow it); false with the reason in
    // `error` when they could not be saved.
    using Save = std::function<bool(const Preferences& preferences, std::string& error)>;

    PreferencesWindowModel(const Preferences& current, LoginStart& login_start, Save save);

    // What the controls show. Check boxes: 0 unchecked, 1 checked.
    struct Fields {
        int16_t keep_awake = 0;
        int16_t stop_on_lock = 0;
        int16_t working_hours = 0;
        std::array<int16_t, 7> working_days{};  // Monday first
        std::string working_from;               // as typed
        std::string working_to;
        int16_t tray_icon = 0;
        int16_t start_at_login = 0;
        std::string problem;  // why the last OK kept the window open; "" when it did not
    };
    const Fields& fields() const { return fields_; }

    // The user's edits; a check box's value other than 1 counts as 0.
    void set_keep_awake(int16_t value) { fields_.keep_awake = value == 1; }
    void set_stop_on_lock(int16_t value) { fields_.stop_on_lock = value == 1; }
    void set_working_hours(int16_t value) { fields_.working_hours = value == 1; }
    void set_working_day(int day, int16_t value) { fields_.working_days.at(day) = value == 1; }
    void set_working_from(const std::string& text) { fields_.working_from = text; }
    void set_working_to(const std::string& text) { fields_.working_to = text; }
    void set_tray_icon(int16_t value) { fields_.tray_icon = value == 1; }
    void set_start_at_login(int16_t value) { fields_.start_at_login = value == 1; }
    // The day boxes and times mean something only while the working hours are ticked.
    bool working_hours_editable() const { return fields_.working_hours == 1; }

    // OK. Keeps what the window shows and returns true, so the window closes; or, when a time is
    // not a time of day or something could not be written, says why in `problem` and returns
    // false, so the window stays open with the user's edits. Nothing is saved from a window
    // whose times do not read.
    bool accept();

    // The preferences the window shows, when its times read; for the tests and accept().
    bool read_preferences(Preferences& out, std::string& problem) const;

    // "HH:MM" for minutes after midnight; the time text the window shows.
    static std::string time_text(int minute_of_day);

private:
    Fields fields_;
    Preferences started_from_;
    bool login_start_was_ = false;
    LoginStart& login_start_;
    Save save_;
};

}  // namespace pelmorand
