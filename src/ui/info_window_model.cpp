#include "ui/info_window_model.h"

#include "engine/run_state.h"

namespace pelmorand {

void InfoWindowModel::load() {
    caption_ = kSteps;
    dont_show_again_ = 0;
    copy_dont_show_again();
}

void InfoWindowModel::on_idle_watch_tick() {
    copy_dont_show_again();
}

void InfoWindowModel::copy_dont_show_again() {
    state_.info_window_hidden = dont_show_again_;
}

}  // namespace pelmorand
