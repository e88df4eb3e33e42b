#pragma once

#include <QLoggingCategory>

namespace ruvo {

// The log category of the X11 layer: the desktop's settings, key grabs, root watches.
Q_DECLARE_LOGGING_CATEGORY(windowSystemLog)

} // namespace ruvo
