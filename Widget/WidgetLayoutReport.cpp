/*
 * Writes a tab-separated line for each visible widget of a window tree, depth first from the
 * window, followed by a closing "shown" line. This happens only when the environment asks for it.
 * add recurses through child widgets and picks the name and text fields by each widget's type.
 * scheduleAfterLayout defers describe to the event loop so that sizes and positions are settled
 * first.
 */
#include "Widget/WidgetLayoutReport.h"

#include "Widget/ToggleButton.h"
#include "Widget/WidgetText.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ruvo::WidgetLayoutReport {
namespace {

// Tabs and newlines inside a field would break the one-line, tab-separated format, so they become
// spaces.
QString field(QString text) { return text.replace('\t', ' ').replace('\n', ' '); }

void add(QString& out, const QWidget* widget) {
    // A hidden widget skips its whole subtree, including any visible children.
    if (!widget->isVisible()) return;
    QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    QString name = widget->objectName();
    // For a ToggleButton, its id replaces the object name, so a test can find a row's button by
    // that id.
    if (auto* button = qobject_cast<const ToggleButton*>(widget)) name = button->id();
    QString text;
    // A WidgetText gives its own text; any other widget gives text only through a "text" property,
    // and a widget without one leaves the field empty.
    if (auto* line = qobject_cast<const WidgetText*>(widget))
        text = line->text();
    else if (QVariant property = widget->property("text"); property.canConvert<QString>())
        text = property.toString();
    QStringList fields{QStringLiteral("layout"),
                       QString::fromLatin1(widget->metaObject()->className()),
                       field(name),
                       field(widget->accessibleName()),
                       field(text),
                       QString::number(origin.x()),
                       QString::number(origin.y()),
                       QString::number(widget->width()),
                       QString::number(widget->height())};
    out += fields.join('\t') + '\n';
    for (const QObject* child : widget->children())
        if (child->isWidgetType()) add(out, static_cast<const QWidget*>(child));
}

} // namespace

bool isRequested() {
    // Only the exact value "1" turns the report on; values such as "true" or "yes" do not.
    const char* value = std::getenv("RUVO_WIDGET_REPORT_LAYOUT");
    return value && std::strcmp(value, "1") == 0;
}

QString describe(const QWidget* window) {
    QString out;
    if (window) add(out, window);
    out += QStringLiteral("shown\n");
    return out;
}

void scheduleAfterLayout(QWidget* window) {
    QPointer<QWidget> target(window);
    // A zero timeout runs the lambda after the events already pending; target is checked so a
    // window deleted in between prints nothing.
    QTimer::singleShot(0, window, [target] {
        if (!target) return;
        QByteArray text = describe(target).toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        // Flushed so a process reading the pipe sees each report at once.
        std::fflush(stdout);
    });
}

} // namespace ruvo::WidgetLayoutReport
