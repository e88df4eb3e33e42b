#pragma once

#include <QString>

#include <string>

namespace ruvo {

// Texts from outside (titles, names, paths, commands, error messages) put where Qt would read them
// as markup: shown exactly as they stand.
namespace PlainText {

// A menu entry's title: "&" is shown, never taken as a mnemonic.
QString menuTitle(const QString& text);
QString menuTitle(const std::string& text);
// A tooltip that is never read as rich text.
QString toolTip(const QString& text);

} // namespace PlainText

} // namespace ruvo
