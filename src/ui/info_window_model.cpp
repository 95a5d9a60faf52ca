#include "ui/info_window_model.h"

#include "engine/run_state.h"

namespace pelmorand {

void InfoWindowModel::load() {
    label1_ = kSteps;
    check1_ = 0;
    copy_check1();
}

void InfoWindowModel::timer1_tick() {
    copy_check1();
}

void InfoWindowModel::copy_check1() {
    state_.hide_info = check1_;
}

}  // namespace pelmorand
