#include "ui/preferences_window_bindings.h"

#include <string>
#include <vector>

#include "ui/preferences_window_model.h"
#include "ui/setting_formats.h"

namespace pelmorand {
namespace {

using P = PreferencesWindowModel;
using Row = PreferencesWindowBinding;
using layout::Role;

constexpr const char* kDayNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// A check box of the window; `stored` is its pelmorand.ini key, if the file keeps it.
template <int16_t P::Fields::*member, void (P::*setter)(int16_t)>
Row check(Role control, std::optional<FieldFormat> stored) {
    return {.control = control,
            .value = [](const P& p, int) -> FieldValue { return int64_t{p.fields().*member}; },
            .set = [](P& p, int, const FieldValue& v) { (p.*setter)(int16_of(v)); },
            .stored = stored};
}

template <std::string P::Fields::*member, void (P::*setter)(const std::string&)>
Row time_box(Role control, FieldFormat stored) {
    return {.control = control,
            .value = [](const P& p, int) -> FieldValue { return p.fields().*member; },
            .set = [](P& p, int, const FieldValue& v) { (p.*setter)(text_of(v)); },
            .stored = stored};
}

std::vector<Row> build_rows() {
    std::vector<Row> rows{
        check<&P::Fields::keep_awake, &P::set_keep_awake>(Role::KeepAwake,
                                                          check_field("keep_awake", 1, 1)),
        check<&P::Fields::stop_on_lock, &P::set_stop_on_lock>(Role::StopOnLock,
                                                              check_field("stop_on_lock", 1, 1)),
        check<&P::Fields::working_hours, &P::set_working_hours>(Role::WorkingHours,
                                                                check_field("working_hours", 0, 0)),
    };
    // The file keeps the days as one list ("mon,tue,…"); each box is one day of it.
    rows.push_back({.value = [](const P& p, int) -> FieldValue {
                        std::string list;
                        for (int d = 0; d < 7; ++d) {
                            if (p.fields().working_days.at(d) == 1) {
                                list +=
                                    list.empty() ? kDayNames[d] : std::string(",") + kDayNames[d];
                            }
                        }
                        return list;
                    },
                    .set =
                        [](P& p, int, const FieldValue& v) {
                            const std::string list = "," + text_of(v) + ",";
                            for (int d = 0; d < 7; ++d) {
                                p.set_working_day(d, list.find(std::string(",") + kDayNames[d] +
                                                               ",") != std::string::npos);
                            }
                        },
                    .stored = text_field("working_days", "mon,tue,wed,thu,fri")});
    for (int day = 0; day < 7; ++day) {
        rows.push_back(
            {.control = Role::WorkingDay,
             .index = day,
             .value = [](const P& p, int d) -> FieldValue {
                 return int64_t{p.fields().working_days.at(d)};
             },
             .set = [](P& p, int d, const FieldValue& v) { p.set_working_day(d, int16_of(v)); }});
    }
    rows.push_back(time_box<&P::Fields::working_from, &P::set_working_from>(
        Role::WorkingFrom, text_field("working_from", "08:00")));
    rows.push_back(time_box<&P::Fields::working_to, &P::set_working_to>(
        Role::WorkingTo, text_field("working_to", "18:00")));
    rows.push_back(check<&P::Fields::tray_icon, &P::set_tray_icon>(Role::TrayIcon,
                                                                   check_field("tray_icon", 1, 1)));
    rows.push_back(check<&P::Fields::start_at_login, &P::set_start_at_login>(Role::StartAtLogin,
                                                                             std::nullopt));
    rows.push_back({.control = Role::PreferencesProblem,
                    .value = [](const P& p, int) -> FieldValue { return p.fields().problem; }});
    // OK and Cancel close the window: the view acts on them (see PreferencesWindowModel::accept).
    return rows;
}

}  // namespace

std::span<const PreferencesWindowBinding> preferences_window_bindings() {
    static const std::vector<PreferencesWindowBinding> rows = build_rows();
    return rows;
}

}  // namespace pelmorand
