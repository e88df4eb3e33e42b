/*
 * Defines the log category the popover-related code writes to.
 */
#include "AppUI/Support/PopoverLog.h"

namespace ruvo {

Q_LOGGING_CATEGORY(popoverLog, "com.kesp.ruvo.popover")

} // namespace ruvo
