/*
 * Lets widgets that paint their own words read as static text. setStaticText marks the widget with
 * a property and sets its accessible name. A factory, installed on the first call, then gives each
 * marked widget a StaticText interface that carries that name. Widgets that AccessibilityHiding
 * marks are left to other factories. plainWords turns rich help text into plain words.
 */
#include "AppUI/Support/AccessibleText.h"

#include "AppUI/Support/AccessibilityHiding.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextDocumentFragment>
#include <QVariant>
#include <QWidget>

#include <mutex>

namespace ruvo::AccessibleText {
namespace {

constexpr const char* property = "ruvo.staticText";

QAccessibleInterface* staticTexts(const QString&, QObject* object) {
    if (!object || !object->isWidgetType() || !object->property(property).toBool()) return nullptr;
    // A widget that is also marked hidden gets no interface here, so hiding wins over reading as
    // text.
    if (AccessibilityHiding::isHidden(object)) return nullptr;
    // The name is the widget's accessible name, which holds the words.
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
}

} // namespace

void setStaticText(QWidget* widget, const QString& text) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(staticTexts); });
    // Both setters are skipped when nothing changes, so calling this again with the same words
    // sets nothing.
    if (!widget->property(property).toBool()) widget->setProperty(property, true);
    if (widget->accessibleName() != text) widget->setAccessibleName(text);
}

QString plainWords(const QString& helpText) {
    // Plain text comes back as it is. Only text that might be rich is parsed as HTML, e.g.
    // "<b>Stop</b>" gives "Stop".
    if (!Qt::mightBeRichText(helpText)) return helpText;
    return QTextDocumentFragment::fromHtml(helpText).toPlainText();
}

} // namespace ruvo::AccessibleText
