#include "AppUI/Views/PlainText.h"

#include <QTextDocument>

namespace ruvo::PlainText {

QString menuTitle(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

QString menuTitle(const std::string& text) { return menuTitle(QString::fromStdString(text)); }

QString toolTip(const QString& text) {
    // Qt guesses whether a tooltip is rich text; an escaped paragraph leaves it nothing to guess.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace ruvo::PlainText
