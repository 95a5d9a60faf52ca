#include "desktop/x11/x11_log.h"

#include <QLoggingCategory>
#include <QString>

namespace pelmorand {
namespace {

Q_LOGGING_CATEGORY(x11_category, "pelmorand.x11", QtInfoMsg)

}  // namespace

void log_x11_failure(const std::string& what) {
    qCWarning(x11_category).noquote() << QString::fromStdString(what);
}

bool RepeatedCallLog::report(bool ok, const std::string& what_failed) {
    if (!ok && !failing_) {
        log_x11_failure(what_failed);
    }
    failing_ = !ok;
    return ok;
}

}  // namespace pelmorand
