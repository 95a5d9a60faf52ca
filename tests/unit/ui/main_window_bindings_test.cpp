// The main window's binding rows: every control has exactly one, each has what its kind of
// control needs, and working a control through its row reaches the model's handler. Both views
// connect and mirror their widgets only through these rows.
#include "ui/main_window_bindings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_desktop.h"
#include "tests/support/recording_windows.h"
#include "ui/main_window_model.h"

namespace pelmorand {
namespace {

using layout::Kind;
using layout::Role;

const MainWindowBinding& row_of(Role control, int index = -1) {
    for (const MainWindowBinding& row : main_window_bindings()) {
        if (row.control == control && row.index == index) {
            return row;
        }
    }
    throw std::out_of_range("no binding row for that control");
}

TEST(MainWindowBindings, EveryControlOfTheLayoutHasExactlyOneRow) {
    for (const layout::ControlLayout& placed : layout::main_window_controls()) {
        int rows = 0;
        for (const MainWindowBinding& row : main_window_bindings()) {
            rows += row.control == placed.role && row.index == placed.index;
        }
        const int expected = placed.role == Role::Decoration ? 0 : 1;
        EXPECT_EQ(rows, expected) << layout::object_name(placed);
    }
    for (const MainWindowBinding& row : main_window_bindings()) {
        if (row.control) {
            EXPECT_NO_THROW(layout::main_window_control(*row.control, row.index))
                << "a row for a control the layout lacks, index " << row.index;
        }
    }
}

// What a row must and must not give, by the kind of its control: a row a view cannot use leaves
// its control dead or blank without any error.
struct Needs {
    bool value, set, action, stored_allowed;
};

Needs needs_of(const MainWindowBinding& row) {
    if (!row.control) {
        return {true, true, false, true};  // a value only the file keeps
    }
    switch (layout::main_window_control(*row.control, row.index).kind) {
        case Kind::TextBox:
        case Kind::CheckBox: return {true, true, false, true};
        case Kind::Option: return {true, false, true, false};
        case Kind::Button: return {false, false, true, false};  // a value is optional here
        case Kind::Label:
        case Kind::Indicator: return {true, false, false, false};
        case Kind::Heading: break;
    }
    return {false, false, false, false};
}

TEST(MainWindowBindings, EachRowGivesWhatItsControlNeeds) {
    for (const MainWindowBinding& row : main_window_bindings()) {
        const std::string what =
            row.control ? layout::object_name(layout::main_window_control(*row.control, row.index))
                        : std::string(row.stored ? row.stored->name : "?");
        const Needs needs = needs_of(row);
        EXPECT_TRUE(row.value != nullptr || !needs.value) << what;
        EXPECT_EQ(row.set != nullptr, needs.set) << what;
        EXPECT_EQ(row.action != nullptr, needs.action) << what;
        EXPECT_TRUE(!row.stored || needs.stored_allowed) << what;
        EXPECT_TRUE(row.control || row.stored) << "a row that binds nothing";
        EXPECT_TRUE(!row.stored || row.value != nullptr) << what;
    }
}

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.start_up();
        model.set_autorun_disabled(1);  // no autorun unless a case wants one
    }

    testing::FakeDesktop desktop;
    testing::RecordingWindows windows;
    MainWindowModel model{desktop, windows};
};

// The user's act on a control, as a view hands it to the control's row.
struct UseCase {
    const char* name;
    Role control;
    int index;
    std::function<void(MainWindowModel&)> before;
    std::function<void(const MainWindowBinding&, MainWindowModel&)> act;
    std::function<void(const MainWindowModel&, testing::FakeDesktop&)> check;
};

auto types(std::string text) {
    return
        [text](const MainWindowBinding& row, MainWindowModel& m) { row.set(m, row.index, text); };
}
auto ticks(int64_t value) {
    return
        [value](const MainWindowBinding& row, MainWindowModel& m) { row.set(m, row.index, value); };
}
void clicks(const MainWindowBinding& row, MainWindowModel& m) {
    row.action(m, row.index);
}
void nothing(MainWindowModel&) {}

const std::vector<UseCase> kUses{
    {"list_path_typed", Role::ListPath, -1, nothing, types("/tmp/links.txt"),
     [](const auto& m, auto&) { EXPECT_EQ(m.controls().list_path, "/tmp/links.txt"); }},
    {"link_interval_typed", Role::LinkInterval, -1, nothing, types("7"),
     [](const auto& m, auto&) { EXPECT_EQ(m.controls().link_interval, "7"); }},
    {"autorun_seconds_typed", Role::AutorunSeconds, -1, nothing, types("45"),
     [](const auto& m, auto&) { EXPECT_EQ(m.controls().autorun_seconds, "45"); }},
    // The break box's Change runs: the break follows the text.
    {"fourth_break_typed", Role::BreakText, 3, nothing, types("12"),
     [](const auto& m, auto&) {
         EXPECT_EQ(m.controls().break_texts[3], "12");
         EXPECT_EQ(m.state().breaks[3], 12);
     }},
    {"mover_cleared", Role::MoverEnabled, -1, nothing, ticks(0),
     [](const auto& m, auto&) { EXPECT_EQ(m.controls().mover_enabled, 0); }},
    {"clicks_checked", Role::ClicksEnabled, -1, nothing, ticks(1),
     [](const auto& m, auto&) { EXPECT_EQ(m.controls().clicks_enabled, 1); }},
    {"autorun_disabled_cleared", Role::AutorunDisabled, -1, nothing, ticks(0),
     [](const auto& m, auto&) { EXPECT_EQ(m.controls().autorun_disabled, 0); }},
    {"html_option_clicked", Role::HtmlListOption, -1, nothing, clicks,
     [](const auto& m, auto&) { EXPECT_EQ(m.controls().list_source, ListSource::HtmlList); }},
    {"text_option_clicked", Role::TextListOption, -1, nothing, clicks,
     [](const auto& m, auto&) { EXPECT_EQ(m.controls().list_source, ListSource::TextList); }},
    {"default_option_clicked", Role::DefaultListOption, -1, nothing, clicks,
     [](const auto& m, auto&) { EXPECT_EQ(m.controls().list_source, ListSource::DefaultList); }},
    {"disabled_option_clicked", Role::DisabledOption, -1,
     [](MainWindowModel& m) { m.choose_list_source(ListSource::TextList); }, clicks,
     [](const auto& m, auto&) { EXPECT_EQ(m.controls().list_source, ListSource::Disabled); }},
    {"third_position_clicked", Role::PositionButton, 2, nothing, clicks,
     [](const auto& m, auto&) {
         EXPECT_EQ(m.state().click_active[2], 1);
         EXPECT_TRUE(m.controls().capture_poll.enabled);
     }},
    {"second_del_clicked", Role::UnsetPositionButton, 1,
     [](MainWindowModel& m) { m.state().click_active[1] = 1; }, clicks,
     [](const auto& m, auto&) { EXPECT_EQ(m.state().click_active[1], 0); }},
    {"run_clicked", Role::RunButton, -1, nothing, clicks,
     [](const auto& m, auto&) { EXPECT_TRUE(m.controls().run_ticker.enabled); }},
    {"dir_clicked", Role::ListFileButton, -1, nothing, clicks,
     [](const auto& m, auto& desktop) {
         ASSERT_EQ(desktop.events.size(), 1u);
         EXPECT_EQ(desktop.events[0].kind, testing::FakeDesktop::Event::Kind::FileDialog);
         EXPECT_EQ(m.controls().list_source, ListSource::Disabled);
     }},
    {"convert_clicked", Role::ConvertButton, -1, nothing, clicks,
     [](const auto& m, auto& desktop) {
         ASSERT_EQ(desktop.message_boxes().size(), 1u);
         EXPECT_EQ(desktop.message_boxes()[0].text, "convert.txt created");
         EXPECT_TRUE(
             std::filesystem::exists(std::filesystem::path(desktop.folder) / "convert.txt"));
         EXPECT_EQ(m.controls().list_source, ListSource::TextList);
     }},
};

void PrintTo(const UseCase& use, std::ostream* out) {
    *out << use.name;
}

class BindingUse : public BindingTest, public ::testing::WithParamInterface<UseCase> {};

TEST_P(BindingUse, ReachesTheModel) {
    const UseCase& use = GetParam();
    use.before(model);
    desktop.clear_events();
    use.act(row_of(use.control, use.index), model);
    use.check(model, desktop);
}

INSTANTIATE_TEST_SUITE_P(Controls, BindingUse, ::testing::ValuesIn(kUses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BindingTest, RowsShowTheModelsValues) {
    Controls& c = model.controls();
    c.list_source = ListSource::DefaultList;
    c.clicks_enabled = 2;
    c.convert_enabled = true;
    c.links_found_caption = "Links found: 37";
    c.position_colours[4] = Rgb{255, 1, 2};
    c.break_texts[6] = "9";
    const auto shown = [this](Role control, int index = -1) {
        const MainWindowBinding& row = row_of(control, index);
        return row.value(model, row.index);
    };

    EXPECT_EQ(shown(Role::DefaultListOption), FieldValue(int64_t{1}));
    for (Role other : {Role::HtmlListOption, Role::TextListOption, Role::DisabledOption}) {
        EXPECT_EQ(shown(other), FieldValue(int64_t{0}));
    }
    EXPECT_EQ(shown(Role::ClicksEnabled), FieldValue(int64_t{2}));  // greyed
    EXPECT_EQ(shown(Role::ConvertButton), FieldValue(int64_t{1}));
    c.convert_enabled = false;
    EXPECT_EQ(shown(Role::ConvertButton), FieldValue(int64_t{0}));
    EXPECT_EQ(shown(Role::LinksFoundCaption), FieldValue("Links found: 37"));
    EXPECT_EQ(colour_of(shown(Role::PositionIndicator, 4)), (Rgb{255, 1, 2}));
    EXPECT_EQ(colour_of(shown(Role::PositionIndicator, 0)), Controls::kPositionNotSet);
    EXPECT_EQ(shown(Role::BreakText, 6), FieldValue("9"));
}

}  // namespace
}  // namespace pelmorand
