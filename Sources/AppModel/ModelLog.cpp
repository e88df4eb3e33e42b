#include "AppModel/ModelLog.h"

#include "Base/CoreLog.h"

#include <QString>

namespace ruvo {

Q_LOGGING_CATEGORY(modelLog, "com.kesp.ruvo.model")

void routeCoreLogToModelLog() {
    // The core quotes what came from outside itself, so its lines are passed on as they are.
    CoreLog::setSink([](std::string_view line) {
        qCWarning(modelLog).noquote() << QString::fromUtf8(line.data(), qsizetype(line.size()));
    });
}

} // namespace ruvo
