#include "App/AppLog.h"

#include "Base/CoreLog.h"

namespace ruvo {

Q_LOGGING_CATEGORY(widgetLog, "com.kesp.ruvo.widget")
Q_LOGGING_CATEGORY(coreLog, "com.kesp.ruvo.core")

void routeCoreLog() {
    // Quoted as the shell quotes messages from outside, so that a path in one cannot forge a line.
    CoreLog::setHandler([](std::string_view message) {
        qCWarning(coreLog) << QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    });
}

} // namespace ruvo
