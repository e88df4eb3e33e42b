#include "AppUI/Support/ViewEnvironment.h"

#include <QCoreApplication>
#include <QWidget>

namespace ruvo::ViewEnvironment {

QEvent::Type changeEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void set(QWidget* container, const char* key, const QVariant& value) {
    if (!container || container->property(key) == value) return;
    container->setProperty(key, value);
    QEvent change(changeEvent());
    QCoreApplication::sendEvent(container, &change);
    for (QWidget* child : container->findChildren<QWidget*>()) {
        QEvent event(changeEvent());
        QCoreApplication::sendEvent(child, &event);
    }
}

QVariant value(const QWidget* widget, const char* key) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant found = w->property(key);
        if (found.isValid()) return found;
    }
    return {};
}

bool flag(const QWidget* widget, const char* key) { return value(widget, key).toBool(); }

} // namespace ruvo::ViewEnvironment
