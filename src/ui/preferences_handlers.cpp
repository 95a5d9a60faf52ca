#include "engine/status_line.h"
#include "settings/preferences_file.h"
#include "ui/main_window_model.h"

namespace pelmorand {

void MainWindowModel::load_preferences() {
    PreferencesLoad load =
        load_preferences_file(desktop_.program_files.program_folder(), preferences_keeper_);
    preference_problems_.clear();
    if (!load.problem.empty()) {
        preference_problems_.push_back(load.path + " cannot be read (" + load.problem +
                                       "); the default preferences are used, and it is not "
                                       "saved over");
    }
    for (const std::string& problem : load.document.problems()) {
        preference_problems_.push_back(load.path + ", " + problem);
    }
    preferences_file_ = std::move(load.document);
    run_.set_preferences(preferences_file_.values());
}

bool MainWindowModel::set_preferences(const Preferences& preferences, std::string* error) {
    run_.set_preferences(preferences);
    if (!save_preferences_file(desktop_.program_files.program_folder(), preferences_keeper_,
                               preferences_file_, preferences, error)) {
        return false;
    }
    // What was written is what the next save starts from.
    preferences_file_ = PreferencesDocument::parse(preferences_file_.serialize(preferences));
    return true;
}

bool MainWindowModel::capture_pending() const {
    return capture_slot_ || controls_.capture_poll.enabled;
}

MainWindowModel::RunRequest MainWindowModel::request_run() {
    if (capture_pending()) {
        return RunRequest::CapturePending;
    }
    if (run_.running()) {
        return RunRequest::AlreadyRunning;
    }
    start_run();
    return RunRequest::Started;
}

bool MainWindowModel::request_stop() {
    if (!run_.running()) {
        return false;
    }
    run_.end_run_quietly();
    return true;
}

std::string MainWindowModel::status_line() {
    RunStatus status = run_.status();
    if (status.kind == RunStatus::Kind::AutorunIn && capture_slot_) {
        status.kind = RunStatus::Kind::Idle;
    }
    return pelmorand::status_line(status);
}

}  // namespace pelmorand
