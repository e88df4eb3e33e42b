/*
 * Forwards each post to NotifyCenter unchanged and keeps no state.
 */
#include "SharedState/DarwinNotification.h"

#include "Platform/NotifyCenter.h"

namespace ruvo {

void DarwinNotification::post(std::string_view name) { NotifyCenter::post(name); }

} // namespace ruvo
