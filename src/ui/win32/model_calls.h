#pragma once

// Every call the Win32 view makes into the window models, in one place, by what each call means.
// The view names nothing else of the models' interfaces.

#include <string>

#include "ui/help_window_model.h"
#include "ui/info_window_model.h"
#include "ui/main_window_model.h"

namespace pelmorand::model_calls {

using Model = MainWindowModel;

// --- Start-up, timers, window ---
inline void start_up(Model& m) { m.form_load(); }
inline void on_idle_watch_tick(Model& m) { m.timer1_tick(); }
inline void on_run_tick(Model& m) { m.timer2_tick(); }
inline void on_capture_poll(Model& m) { m.timer3_tick(); }
inline void close_window(Model& m) { m.unload(); }
inline void set_window_state(Model& m, WindowState s) { m.set_window_state(s); }

// --- Buttons and menus ---
inline void start_run(Model& m) { m.command2_click(); }
inline void choose_list_file(Model& m) { m.command5_click(); }
inline void convert_to_text(Model& m) { m.command1_click(); }
inline void start_capture(Model& m, int slot) { m.command3_click(slot); }
inline void unset_position(Model& m, int slot) { m.command4_click(slot); }
inline void choose_list_source(Model& m, ListSource s) { m.option_click(s); }
inline void save_settings(Model& m) { m.save_options_click(); }
inline void restore_settings(Model& m) { m.load_options_click(); }
inline void show_help(Model& m) { m.help_ger_click(); }
inline void open_home_page(Model& m) { m.myhome_click(); }
inline const char* home_page_url() { return Model::home_page_url(); }

// --- The user's edits ---
inline void set_list_path(Model& m, const std::string& t) { m.set_text1(t); }
inline void set_autorun_seconds(Model& m, const std::string& t) { m.set_text2(t); }
inline void set_link_interval(Model& m, const std::string& t) { m.set_text3(t); }
inline void set_break_text(Model& m, int box, const std::string& t) { m.set_break_text(box, t); }
inline void set_mover_enabled(Model& m, int16_t v) { m.set_check(1, v); }
inline void set_clicks_enabled(Model& m, int16_t v) { m.set_check(2, v); }
inline void set_autorun_disabled(Model& m, int16_t v) { m.set_check(3, v); }

// --- What the view shows ---
inline const std::string& list_path(const Controls& c) { return c.text1; }
inline const std::string& autorun_seconds(const Controls& c) { return c.text2; }
inline const std::string& link_interval(const Controls& c) { return c.text3; }
inline const std::string& break_text(const Controls& c, int box) { return c.text4.at(box); }
inline int16_t mover_enabled(const Controls& c) { return c.check1; }
inline int16_t clicks_enabled(const Controls& c) { return c.check2; }
inline int16_t autorun_disabled(const Controls& c) { return c.check3; }
inline bool convert_enabled(const Controls& c) { return c.command1_enabled; }
inline const std::string& links_found_caption(const Controls& c) { return c.label1; }
inline const Rgb& position_colour(const Controls& c, int slot) { return c.shape1.at(slot); }
inline const TimerControl& idle_watch(const Controls& c) { return c.timer1; }
inline const TimerControl& run_ticker(const Controls& c) { return c.timer2; }
inline const TimerControl& capture_poll(const Controls& c) { return c.timer3; }

// --- The info window ---
inline void info_load(InfoWindowModel& m) { m.load(); }
inline void info_tick(InfoWindowModel& m) { m.timer1_tick(); }
inline void info_set_hidden(InfoWindowModel& m, bool hidden) { m.set_check1(hidden ? 1 : 0); }
inline bool info_hidden(const InfoWindowModel& m) { return m.check1() == 1; }
inline const std::string& info_steps(const InfoWindowModel& m) { return m.label1(); }
inline const std::vector<std::string>& help_lines(const HelpWindowModel& m) { return m.list1(); }

}  // namespace pelmorand::model_calls
