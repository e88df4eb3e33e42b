#pragma once

#include "AppUI/Support/PopoverLog.h"

#include <QLoggingCategory>

namespace ruvo {

// The shell's log categories: `popoverLog` for the status item, popover and links; this one for the widget link.
Q_DECLARE_LOGGING_CATEGORY(widgetLog)

} // namespace ruvo
