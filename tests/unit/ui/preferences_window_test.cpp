// The Preferences window's model and rows: it shows the preferences in force and the desktop's
// record of the start at login, OK keeps what it shows (and nothing when a time does not read),
// and its rows name the keys and defaults pelmorand.ini has.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/preferences_file.h"
#include "ui/preferences_window_bindings.h"
#include "ui/preferences_window_layout.h"
#include "ui/preferences_window_model.h"

namespace pelmorand {
namespace {

using layout::Role;

// The desktop's record of the start at login, kept in memory; records each change asked for.
class RecordedLoginStart final : public LoginStart {
public:
    bool enabled() const override { return on; }
    bool set_enabled(bool enabled, std::string& error) override {
        changes.push_back(enabled);
        if (!refuse.empty()) {
            error = refuse;
            return false;
        }
        on = enabled;
        return true;
    }
    std::string problem() const override { return cannot; }
    bool on = false;
    std::string cannot;  // when set, the start at login cannot be set up, for this reason
    std::string refuse;  // when set, each change fails for this reason
    std::vector<bool> changes;
};

class PreferencesWindowTest : public ::testing::Test {
protected:
    PreferencesWindowModel open(const Preferences& current = {}) {
        return PreferencesWindowModel(current, login, [this](const Preferences& p, std::string& e) {
            if (!refuse_save.empty()) {
                e = refuse_save;
                return false;
            }
            saved.push_back(p);
            return true;
        });
    }

    RecordedLoginStart login;
    std::string refuse_save;
    std::vector<Preferences> saved;
};

const PreferencesWindowBinding& row_of(Role control, int index = -1) {
    for (const PreferencesWindowBinding& row : preferences_window_bindings()) {
        if (row.control == control && row.index == index) {
            return row;
        }
    }
    throw std::out_of_range("no binding row for that control");
}

TEST_F(PreferencesWindowTest, ShowsThePreferencesInForceAndTheRecordedStartAtLogin) {
    Preferences current;
    current.keep_awake = false;
    current.working_hours = {
        true, {false, false, false, false, false, true, true}, 22 * 60, 6 * 60};
    login.on = true;
    const PreferencesWindowModel window = open(current);
    const auto& f = window.fields();
    EXPECT_EQ(f.keep_awake, 0);
    EXPECT_EQ(f.stop_on_lock, 1);
    EXPECT_EQ(f.working_hours, 1);
    EXPECT_EQ(f.working_days, (std::array<int16_t, 7>{0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(f.working_from, "22:00");
    EXPECT_EQ(f.working_to, "06:00");
    EXPECT_EQ(f.tray_icon, 1);
    EXPECT_EQ(f.start_at_login, 1);
    EXPECT_TRUE(window.working_hours_editable());
}

// The rows' keys and defaults are those pelmorand.ini is written with, and a window opened on the
// defaults shows them.
TEST_F(PreferencesWindowTest, RowsNameTheFileKeysWithTheirDefaults) {
    const PreferencesWindowModel window = open();
    const std::string file = PreferencesDocument::parse("").serialize(Preferences{});
    int stored = 0;
    for (const PreferencesWindowBinding& row : preferences_window_bindings()) {
        if (!row.stored) {
            continue;
        }
        ++stored;
        const FieldFormat& key = *row.stored;
        const std::string default_text = key.kind == FieldKind::Text
                                             ? std::string(key.default_text)
                                             : std::to_string(key.default_number);
        const std::string line = std::string(key.name) + "=" + default_text;
        EXPECT_NE(file.find(line + "\n"), std::string::npos) << line << " in\n" << file;
        const FieldValue shown = row.value(window, row.index);
        EXPECT_EQ(key.kind == FieldKind::Text ? text_of(shown) : std::to_string(number_of(shown)),
                  default_text)
            << key.name;
    }
    EXPECT_EQ(stored, 7) << "every key of pelmorand.ini has its row";
    EXPECT_FALSE(row_of(Role::StartAtLogin).stored) << "the desktop keeps the start at login";
}

TEST_F(PreferencesWindowTest, EveryControlOfTheLayoutHasItsRowAndEveryRowItsControl) {
    for (const layout::ControlLayout& placed : layout::preferences_window_controls()) {
        const bool has_row = placed.role != Role::Decoration && placed.role != Role::OkButton &&
                             placed.role != Role::CancelButton;
        if (has_row) {
            EXPECT_NO_THROW(row_of(placed.role, placed.index)) << layout::object_name(placed);
        }
    }
    for (const PreferencesWindowBinding& row : preferences_window_bindings()) {
        if (row.control) {
            EXPECT_NO_THROW(layout::preferences_window_control(*row.control, row.index));
        }
    }
}

TEST_F(PreferencesWindowTest, OkKeepsWhatTheRowsSet) {
    login.on = false;
    PreferencesWindowModel window = open();
    const auto set = [&](Role role, FieldValue value, int index = -1) {
        const PreferencesWindowBinding& row = row_of(role, index);
        row.set(window, row.index, value);
    };
    set(Role::KeepAwake, int64_t{0});
    set(Role::StopOnLock, int64_t{0});
    set(Role::WorkingHours, int64_t{1});
    set(Role::WorkingDay, int64_t{0}, 0);
    set(Role::WorkingDay, int64_t{1}, 6);
    set(Role::WorkingFrom, std::string("22:00"));
    set(Role::WorkingTo, std::string(" 6:30 "));
    set(Role::TrayIcon, int64_t{0});
    set(Role::StartAtLogin, int64_t{1});
    ASSERT_TRUE(window.accept()) << window.fields().problem;

    ASSERT_EQ(saved.size(), 1u);
    const Preferences& p = saved.front();
    EXPECT_FALSE(p.keep_awake);
    EXPECT_FALSE(p.stop_on_lock);
    EXPECT_FALSE(p.tray_icon);
    EXPECT_EQ(
        p.working_hours,
        (WorkingHours{true, {false, true, true, true, true, false, true}, 22 * 60, 6 * 60 + 30}));
    EXPECT_EQ(login.changes, std::vector<bool>{true});
    EXPECT_EQ(window.fields().problem, "");
}

TEST_F(PreferencesWindowTest, AnUnchangedStartAtLoginIsLeftAsTheDesktopHasIt) {
    login.on = true;
    PreferencesWindowModel window = open();
    ASSERT_TRUE(window.accept());
    EXPECT_TRUE(login.changes.empty()) << "an entry the user edited by hand stays as it is";
    EXPECT_EQ(saved.size(), 1u);
}

// A program the desktop could not start at login (its path cannot be told, or systemd would not
// read it): the window says so when it opens, and a tick is refused with the reason.
TEST_F(PreferencesWindowTest, AStartAtLoginTheDesktopCannotDoIsSaidAtOnce) {
    login.cannot = "the program's path holds a backslash";
    login.refuse = login.cannot;
    PreferencesWindowModel window = open();
    EXPECT_EQ(window.fields().start_at_login, 0);
    EXPECT_NE(window.fields().problem.find(login.cannot), std::string::npos)
        << window.fields().problem;
    window.set_start_at_login(1);
    EXPECT_FALSE(window.accept());
    EXPECT_NE(window.fields().problem.find(login.cannot), std::string::npos)
        << window.fields().problem;
    window.set_start_at_login(0);
    EXPECT_TRUE(window.accept());
}

TEST_F(PreferencesWindowTest, ATimeThatDoesNotReadKeepsTheWindowOpenAndSavesNothing) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"hour 25", "25:00", "18:00"},
        {"minute 60", "08:60", "18:00"},
        {"no minutes", "8", "18:00"},
        {"empty end", "08:00", ""},
        {"words", "eight", "18:00"},
        {"blank end", "08:00", "   "},
        {"a second key", "08:00\nkeep_awake=0", "18:00"},
        {"a comment", "08:00 # early", "18:00"},
        {"negative", "-1:00", "18:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login.on = false;
        PreferencesWindowModel window = open();
        window.set_start_at_login(1);
        window.set_working_from(c.from);
        window.set_working_to(c.to);
        EXPECT_FALSE(window.accept());
        EXPECT_NE(window.fields().problem.find("is not a time of day"), std::string::npos)
            << window.fields().problem;
        EXPECT_TRUE(saved.empty());
        EXPECT_TRUE(login.changes.empty());
        // Mended, OK goes through and the problem is gone.
        window.set_working_from("08:00");
        window.set_working_to("18:00");
        EXPECT_TRUE(window.accept());
        EXPECT_EQ(window.fields().problem, "");
        saved.clear();
        login.changes.clear();
    }
}

TEST_F(PreferencesWindowTest, AFailureToWriteIsSaidAndTheWindowStaysOpen) {
    {
        login.refuse = "/home/u/.config/autostart can be written by other users";
        PreferencesWindowModel window = open();
        window.set_start_at_login(1);
        EXPECT_FALSE(window.accept());
        EXPECT_EQ(window.fields().problem,
                  "The start at login could not be set up: " + login.refuse);
        EXPECT_TRUE(saved.empty());
    }
    {
        login.refuse.clear();
        refuse_save = "/home/u/.config/pelmorand/pelmorand.ini: No space left on device";
        PreferencesWindowModel window = open();
        EXPECT_FALSE(window.accept());
        EXPECT_EQ(window.fields().problem, "The preferences could not be saved: " + refuse_save);
    }
}

}  // namespace
}  // namespace pelmorand
