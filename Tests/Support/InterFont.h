#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>

namespace ruvo::testing {

// Renders are stable only with one font: Inter from Debian's fonts-inter, made the application's font
// at 13 pixels. False when none of its files could be loaded.
inline bool pinInterFont() {
    const char* files[] = {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf"};
    bool loaded = false;
    for (const char* file : files) {
        QString path = QStringLiteral("/usr/share/fonts/opentype/inter/") + file;
        loaded = QFontDatabase::addApplicationFont(path) >= 0 || loaded;
    }
    if (!loaded) return false;
    QFont inter("Inter");
    inter.setPixelSize(13);
    QGuiApplication::setFont(inter);
    return true;
}

} // namespace ruvo::testing
