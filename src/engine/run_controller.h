#pragma once

#include <string>

#include "engine/preferences.h"
#include "engine/status_line.h"

namespace pelmorand {

struct Desktop;
struct Controls;
struct RunState;

// What the run controller calls in the other subsystems. The main window model implements them.
class RunHooks {
public:
    virtual ~RunHooks() = default;
    virtual void restore_settings() = 0;    // restore surf.ini into the controls and the run state
    virtual void save_settings() = 0;    // write surf.ini
    virtual void load_links() = 0;       // fill the link table from the chosen list (maybe later)
    virtual bool loading_links() const = 0;  // a load has started and its links are not in yet
    virtual void cancel_link_load() = 0;     // a load under way ends without its links
    virtual void open_next_link() = 0;  // pick, open and print the next link
    virtual void tell_user(const std::string& text) = 0;  // a message box with the program's title
};

// Decides when a run starts and stops and drives every run tick: the window's load, the idle
// watch, RUN, the run tick and the stop sequence.
class RunController {
public:
    RunController(RunState& state, Controls& controls, Desktop& desktop, RunHooks& hooks)
        : state_(state), controls_(controls), desktop_(desktop), hooks_(hooks) {}

    void start_up();
    void idle_tick();  // every 100 ms while the idle watch is enabled
    void run();        // the autorun
    void run_by_hand();  // the RUN button: a run as the autorun's, and the autorun is free again
    void run_tick();   // every 50 ms while the run ticker is enabled
    void watch_for_user_movement();
    void stop_run();  // the user's movement ended the run: with the beep
    // A run that is on ends without the beep (the command line's --stop, a lock, the end of the
    // working hours): the user did not move the mouse, so there is nothing to confirm.
    void end_run_quietly();
    // The program closes: what the run holds on the desktop (its session, the keep-awake) is
    // given back; nothing else changes.
    void let_go_of_desktop();
    void minimise_window();

    bool running() const;
    // What the program is doing now, for --status and the tray.
    RunStatus status();

    // The preferences the rules follow from now on. A run that is on keeps going; its keep-awake
    // follows the new value at once, and the working hours' end is judged from now.
    void set_preferences(const Preferences& preferences);
    const Preferences& preferences() const { return preferences_; }
    void restore_window();

private:
    double autorun_seconds() const;
    void centre_on_primary_monitor();
    // Where a run needs a granted session: ends the run when the session failed, and holds every
    // tick until it is granted. False when this tick must do nothing more.
    bool session_allows_tick();
    // Ends the run that is on; `beep` when it is the user's movement that ended it.
    void end_run(bool beep);
    // The session is locked and the preferences let that count.
    bool lock_counts();
    bool within_hours();
    // Why the autorun may not start now: a lock, or outside the working hours.
    bool autorun_blocked();
    void hold_awake();
    void release_awake();
    // Whether the desktop is still being asked if it can serve a run; keeps the reason in the
    // controls for the user.
    bool desktop_still_asked();

    RunState& state_;
    Controls& controls_;
    Desktop& desktop_;
    RunHooks& hooks_;
    bool centred_on_session_ = false;  // the circle follows the monitor the session shares
    // The desktop ended a run's session by itself (the user refused the dialog or stopped the
    // sharing): the autorun would only ask again, so it waits until the user presses RUN.
    bool autorun_held_ = false;
    Preferences preferences_;
    bool awake_held_ = false;  // the keep-awake was asked for and not yet given back
    // A lock and the end of the working hours end a run when they happen: a run asked for while
    // the session is locked or outside the hours (RUN, --run) goes on until the next one.
    bool was_locked_ = false;
    bool was_within_hours_ = true;
    int run_started_seconds_of_day_ = 0;  // local time, for the status line
    bool run_pressed_while_waiting_ = false;  // RUN was pressed before the desktop could serve it
};

}  // namespace pelmorand
