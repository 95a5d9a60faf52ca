#include "app/font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace pelmorand {

FontConfigWarmUp::FontConfigWarmUp() {
    try {
        // FcInit keeps the configuration it loads as the current one, where the toolkit's font
        // database finds it; a second FcInit returns at once.
        loader_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: the toolkit loads the configuration itself when it first needs a font.
    }
}

FontConfigWarmUp::~FontConfigWarmUp() {
    finish();
}

void FontConfigWarmUp::finish() {
    if (loader_.joinable()) {
        loader_.join();
    }
}

}  // namespace pelmorand
