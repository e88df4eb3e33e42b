#include "App/AppLog.h"

#include <algorithm>

namespace ruvo {

Q_LOGGING_CATEGORY(widgetLog, "com.kesp.ruvo.widget")

QString loggedText(std::string_view text, qsizetype limit) {
    limit = std::max<qsizetype>(limit, 0);
    // A character takes at most 4 bytes, so this prefix holds the first limit + 1 whole.
    size_t prefix = std::min(text.size(), static_cast<size_t>(limit + 1) * 4);
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(prefix));
    qsizetype end = 0;
    for (qsizetype characters = 0; end < shown.size() && characters < limit; ++characters)
        end += shown.at(end).isHighSurrogate() && end + 1 < shown.size() && shown.at(end + 1).isLowSurrogate() ? 2 : 1;
    if (end == shown.size() && prefix == text.size()) return shown;
    return shown.left(end) + QChar(0x2026);
}

} // namespace ruvo
