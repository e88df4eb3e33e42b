#pragma once

#include <QLoggingCategory>

namespace ruvo {

// The log category of the status item, the popover and what they start: links, the hot key, a relaunch.
Q_DECLARE_LOGGING_CATEGORY(popoverLog)

} // namespace ruvo
