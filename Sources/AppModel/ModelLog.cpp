#include "AppModel/ModelLog.h"

namespace ruvo {

Q_LOGGING_CATEGORY(modelLog, "com.kesp.ruvo.model")

} // namespace ruvo
