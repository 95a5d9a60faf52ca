#pragma once

#include <string>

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
    void stop_run();
    void minimise_window();
    void restore_window();

private:
    double autorun_seconds() const;
    void centre_on_primary_monitor();
    // Where a run needs a granted session: ends the run when the session failed, and holds every
    // tick until it is granted. False when this tick must do nothing more.
    bool session_allows_tick();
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
    bool run_pressed_while_waiting_ = false;  // RUN was pressed before the desktop could serve it
};

}  // namespace pelmorand
