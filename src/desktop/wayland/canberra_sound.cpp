#include "desktop/wayland/canberra_sound.h"

#include <canberra.h>

#include <QLoggingCategory>

namespace pelmorand {
namespace {

Q_LOGGING_CATEGORY(sound_log, "pelmorand.wayland", QtWarningMsg)

}  // namespace

CanberraSound::CanberraSound() {
    if (ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return;
    }
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Pelmorand", CA_PROP_APPLICATION_ID,
                            "org.pelmorand.Pelmorand", nullptr);
}

CanberraSound::~CanberraSound() {
    if (context_ != nullptr) {
        ca_context_destroy(context_);
    }
}

void CanberraSound::beep() {
    const int result = context_ == nullptr
                           ? CA_ERROR_NOTAVAILABLE
                           : ca_context_play(context_, 0, CA_PROP_EVENT_ID, "bell",
                                             CA_PROP_EVENT_DESCRIPTION, "Pelmorand beep", nullptr);
    if (result != CA_SUCCESS && !failure_logged_) {
        failure_logged_ = true;
        qCWarning(sound_log) << "cannot play the desktop's bell:" << ca_strerror(result);
    }
}

}  // namespace pelmorand
