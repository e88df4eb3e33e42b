#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>

namespace ruvo::testing {

// Adds Inter from Debian's fonts-inter to the application's fonts; false when none of its files could
// be loaded.
inline bool loadInterFont() {
    const char* files[] = {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf"};
    bool loaded = false;
    for (const char* file : files) {
        QString path = QStringLiteral("/usr/share/fonts/opentype/inter/") + file;
        loaded = QFontDatabase::addApplicationFont(path) >= 0 || loaded;
    }
    return loaded;
}

// Renders are stable only with one font: Inter, made the application's font at 13 pixels. False when
// none of its files could be loaded.
inline bool pinInterFont() {
    if (!loadInterFont()) return false;
    QFont inter("Inter");
    inter.setPixelSize(13);
    QGuiApplication::setFont(inter);
    return true;
}

} // namespace ruvo::testing
