#pragma once

#include <string_view>

namespace ruvo {

// Posts a system-wide notification without payload to every observer of the name.
namespace DarwinNotification {

// Reaches nobody when nothing observes the name; a failure to post is not reported, as a
// notification is only a hint to look at the shared files again.
void post(std::string_view name);

} // namespace DarwinNotification

} // namespace ruvo
