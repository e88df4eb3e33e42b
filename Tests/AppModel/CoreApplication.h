#pragma once

#include "Support/QtApplication.h"

namespace ruvo::testing {

// Whatever application the program has, else a core application.
inline QCoreApplication& coreApplication() { return qtApplication<QCoreApplication>("ruvo-app-model-tests"); }

} // namespace ruvo::testing
