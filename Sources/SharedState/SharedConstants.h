#pragma once

#include <string_view>

namespace ruvo {

// The values both programs must agree on; a mismatch silently breaks the link between them.
namespace SharedConstants {

// Names the container both programs share ($XDG_DATA_HOME/<this>/ here).
inline constexpr std::string_view appGroupIdentifier = "QX4TM2WZ7K.com.kesp.ruvo";
// Posted by the widget after leaving a command; observed by the application.
inline constexpr std::string_view commandNotification = "com.kesp.ruvo.widget-command";
inline constexpr std::string_view widgetKind = "RuvoWidget";
// A heartbeat at least this many seconds old means the application is not running.
inline constexpr double heartbeatTimeout = 90.0;

} // namespace SharedConstants

} // namespace ruvo
