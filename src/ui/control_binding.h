#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/controls.h"
#include "settings/surf_ini.h"
#include "ui/window_layout.h"

namespace pelmorand {

// One control of a window, or one value a settings file keeps, bound to its window model: what
// the control shows, what the user's edit or click does, and the line or key that stores it.
// Both views build their bindings from these rows, and the settings file is written and read
// through them, so a setting is declared once.
//
// A row may lack a control (a value only the file keeps, such as a captured click position) or a
// stored line (a button, or a control whose value is not saved).
template <typename Model>
struct ControlBinding {
    std::optional<layout::Role> control = std::nullopt;  // the control in the layout, if any
    int index = -1;  // the slot or box of an indexed control or value, -1 for a single one

    // What the control shows, or what the file keeps for a row without control:
    //   text box, caption   its text
    //   check box           0 unchecked, 1 checked, 2 greyed
    //   option button       1 while it is selected, else 0
    //   push button         1 while it is enabled, else 0; null for a button always enabled
    //   indicator           its colour, as colour_value() packs it
    FieldValue (*value)(const Model& model, int index) = nullptr;
    // A text box's edit or a check box's click (0 or 1), and a value restored from the file:
    // sets the value the way the user's own change would. Null for a control that only shows
    // its value or runs an action.
    void (*set)(Model& model, int index, const FieldValue& value) = nullptr;
    // A push button's or option button's click. Null for every other row.
    void (*action)(Model& model, int index) = nullptr;
    // The line (or key) of the settings file that keeps the value; none for a value not kept.
    std::optional<FieldFormat> stored = std::nullopt;
};

// The value of a row as the kind its control reads; a value of the other kind gives an empty
// text or 0, which the settings reader never produces.
inline const std::string& text_of(const FieldValue& value) {
    static const std::string empty;
    const std::string* text = std::get_if<std::string>(&value);
    return text != nullptr ? *text : empty;
}

inline int64_t number_of(const FieldValue& value) {
    const int64_t* number = std::get_if<int64_t>(&value);
    return number != nullptr ? *number : 0;
}

inline int16_t int16_of(const FieldValue& value) {
    return static_cast<int16_t>(number_of(value));
}

// An indicator's colour as one number, 0xRRGGBB, and back.
inline FieldValue colour_value(Rgb colour) {
    return int64_t{colour.red} << 16 | int64_t{colour.green} << 8 | int64_t{colour.blue};
}

inline Rgb colour_of(const FieldValue& value) {
    const int64_t packed = number_of(value);
    return {static_cast<uint8_t>(packed >> 16 & 0xff), static_cast<uint8_t>(packed >> 8 & 0xff),
            static_cast<uint8_t>(packed & 0xff)};
}

// The stored lines of `rows`, in the order of the rows: the file's lines in file order.
template <typename Model>
std::vector<FieldFormat> stored_formats(std::span<const ControlBinding<Model>> rows) {
    std::vector<FieldFormat> formats;
    for (const ControlBinding<Model>& row : rows) {
        if (row.stored) {
            formats.push_back(*row.stored);
        }
    }
    return formats;
}

// The values of the stored lines, read from the model in file order.
template <typename Model>
FieldValues stored_values(std::span<const ControlBinding<Model>> rows, const Model& model) {
    FieldValues values;
    for (const ControlBinding<Model>& row : rows) {
        if (row.stored) {
            values.push_back(row.value(model, row.index));
        }
    }
    return values;
}

// Puts values read from the file into the model in file order, each as the user's own change
// would, so the handlers they run are nested as they are for the user. Values beyond the end of
// `values` are left as they are.
template <typename Model>
void restore_stored_values(std::span<const ControlBinding<Model>> rows, Model& model,
                           const FieldValues& values) {
    size_t next = 0;
    for (const ControlBinding<Model>& row : rows) {
        if (row.stored && next < values.size()) {
            row.set(model, row.index, values[next++]);
        }
    }
}

}  // namespace pelmorand
