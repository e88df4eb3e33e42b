#pragma once

#include <QLoggingCategory>

namespace ruvo {

// The model's log category: what it drops on the way (a refused start or stop, a store write that
// failed) leaves a line here. Messages carry ids and error texts, never commands, environments or
// credentials.
Q_DECLARE_LOGGING_CATEGORY(modelLog)

// The core libraries' log lines (a skipped Homebrew service file, say) go to modelLog from now on.
void routeCoreLogToModelLog();

} // namespace ruvo
