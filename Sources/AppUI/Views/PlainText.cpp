/*
 * Doubles every ampersand so Qt menus show it as text instead of taking the next letter as a
 * mnemonic.
 */
#include "AppUI/Views/PlainText.h"

namespace ruvo::PlainText {

QString menuTitle(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

QString menuTitle(const std::string& text) { return menuTitle(QString::fromStdString(text)); }

} // namespace ruvo::PlainText
