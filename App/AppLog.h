#pragma once

#include "AppUI/Support/PopoverLog.h"

#include <QLoggingCategory>

namespace ruvo {

// The shell's log categories: `popoverLog` for the status item, popover and links; this one for the widget link.
Q_DECLARE_LOGGING_CATEGORY(widgetLog)
// What the libraries without Qt log (Base/CoreLog).
Q_DECLARE_LOGGING_CATEGORY(coreLog)

// From now on the libraries without Qt log to `coreLog`, as warnings.
void routeCoreLog();

} // namespace ruvo
