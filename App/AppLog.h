#pragma once

#include <QLoggingCategory>

namespace ruvo {

// The shell's two log categories: the status item, popover and links; the widget link.
Q_DECLARE_LOGGING_CATEGORY(popoverLog)
Q_DECLARE_LOGGING_CATEGORY(widgetLog)

} // namespace ruvo
