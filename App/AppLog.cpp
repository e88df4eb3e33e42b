#include "App/AppLog.h"

namespace ruvo {

Q_LOGGING_CATEGORY(widgetLog, "com.kesp.ruvo.widget")

} // namespace ruvo
