/*
 * Defines the logging category that the widget program's warnings are written under.
 */
#include "Widget/WidgetProgramLog.h"

namespace ruvo {

Q_LOGGING_CATEGORY(widgetProgramLog, "com.kesp.ruvo.widget")

} // namespace ruvo
