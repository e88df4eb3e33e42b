#pragma once

#include <QString>

#include <string>

namespace ruvo {

// Texts from outside (titles, names) in menus: shown exactly as they stand.
namespace PlainText {

// A menu entry's title: "&" is shown, never taken as a mnemonic.
QString menuTitle(const QString& text);
QString menuTitle(const std::string& text);

} // namespace PlainText

} // namespace ruvo
