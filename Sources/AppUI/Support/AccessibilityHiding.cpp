/*
 * Marks widgets with a dynamic property and, on the first mark, installs a factory that gives each
 * marked widget an accessible interface with no role and the invisible state. The factory returns
 * nullptr for unmarked objects, so Qt's other factories or its defaults serve them.
 */
#include "AppUI/Support/AccessibilityHiding.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

#include <mutex>

namespace ruvo::AccessibilityHiding {
namespace {

constexpr const char* property = "ruvo.accessibilityHidden";

class HiddenAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The base state is kept and only the invisible flag is added, so the widget's other state
        // bits read as before.
        state.invisible = true;
        return state;
    }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
};

QAccessibleInterface* hiddenWidgets(const QString&, QObject* object) {
    // Returning nullptr lets the next factory, or Qt's default, build the interface.
    if (object && object->isWidgetType() && isHidden(object))
        return new HiddenAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void hide(QWidget* widget) {
    // The factory is installed once per process, however many widgets are hidden; call_once also
    // holds when two threads hide at the same time.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(hiddenWidgets); });
    widget->setProperty(property, true);
}

bool isHidden(const QObject* object) { return object && object->property(property).toBool(); }

} // namespace ruvo::AccessibilityHiding
