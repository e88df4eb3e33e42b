/*
 * Defines the log category the header declares, under its dotted name.
 */
#include "WindowSystem/WindowSystemLog.h"

namespace ruvo {

Q_LOGGING_CATEGORY(windowSystemLog, "com.kesp.ruvo.windowsystem")

} // namespace ruvo
