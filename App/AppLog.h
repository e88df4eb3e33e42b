#pragma once

#include "AppUI/Support/PopoverLog.h"

#include <QLoggingCategory>
#include <QString>

#include <string_view>

namespace ruvo {

// The shell's log categories: `popoverLog` for the status item, popover and links; this one for the widget link.
Q_DECLARE_LOGGING_CATEGORY(widgetLog)
// Outside text (a link, a command's target) as a log line shows it: its first `limit` characters, then an
// ellipsis when there were more, so that a huge one cannot flood the log. Ill-formed UTF-8 shows as U+FFFD.
QString loggedText(std::string_view text, qsizetype limit = 80);

} // namespace ruvo
