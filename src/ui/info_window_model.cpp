#include "ui/info_window_model.h"

#include "engine/run_state.h"

namespace pelmorand {

void InfoWindowModel::load() {
    links_found_label_ = kSteps;
    mover_check_ = 0;
    copy_dont_show_again();
}

void InfoWindowModel::on_idle_watch_tick() {
    copy_dont_show_again();
}

void InfoWindowModel::copy_dont_show_again() {
    state_.info_window_hidden = mover_check_;
}

}  // namespace pelmorand
