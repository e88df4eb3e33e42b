#pragma once

#include <QString>

#include <string_view>

namespace ruvo {

// A menu entry's title shown exactly as given: "&" stands for itself, never for a mnemonic.
inline QString menuText(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

inline QString menuText(std::string_view text) {
    return menuText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

} // namespace ruvo
