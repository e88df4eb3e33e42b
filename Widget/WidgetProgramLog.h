#pragma once

#include <QLoggingCategory>

namespace ruvo {

// The widget program's log ("com.kesp.ruvo.widget", the category the application's side of the link
// uses too).
Q_DECLARE_LOGGING_CATEGORY(widgetProgramLog)

} // namespace ruvo
