#pragma once

#include <string>

namespace pelmorand {

// Failures at the X11 edge: one warning line each under Qt's logging category "pelmorand.x11"
// (silenced with QT_LOGGING_RULES="pelmorand.x11.warning=false"). This header stays free of Qt,
// whose headers must not meet Xlib's macros.
void log_x11_failure(const std::string& what);

// A call the program repeats at every tick (a move, a read) logs its failure once, not twenty
// times a second: the first failure of a run of failures is logged, and the next success ends
// the run, so a later failure is logged again.
class RepeatedCallLog {
public:
    // Returns `ok`.
    bool report(bool ok, const std::string& what_failed);
    // The same, with the text made only when it is logged: a call repeated at every tick builds
    // no string while it succeeds.
    template <typename MakeText>
    bool report_with(bool ok, MakeText&& what_failed) {
        if (!ok && !failing_) {
            log_x11_failure(what_failed());
        }
        failing_ = !ok;
        return ok;
    }

private:
    bool failing_ = false;
};

}  // namespace pelmorand
