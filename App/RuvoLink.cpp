#include "App/RuvoLink.h"

#include "Base/Utf8.h"

#include <QString>
#include <QUrl>

namespace ruvo {

std::optional<RuvoLink> RuvoLink::parse(std::string_view text) {
    // Text that is not valid UTF-8 would come back altered; such a link is not one of ours.
    if (text.empty() || !Utf8::isValid(text)) return std::nullopt;
    QString input = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QUrl url(input, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("ruvo")) return std::nullopt;

    RuvoLink link;
    link.host = url.host(QUrl::FullyDecoded).toStdString();
    QString path = url.path(QUrl::FullyEncoded);
    if (path.startsWith(u'/')) link.pathComponents.emplace_back("/");
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts))
        link.pathComponents.push_back(QUrl::fromPercentEncoding(segment.toUtf8()).toStdString());
    return link;
}

} // namespace ruvo
