/*
 * Builds a widget's host, view and window, then wires them with Qt connections. Entries and clock
 * ticks go from the host to the view, toggle and sort-order requests go back to the host, and link
 * requests go to an opener. start() begins the host and then shows the window.
 */
#include "Widget/DesktopWidget.h"

#include "Widget/WidgetLayoutReport.h"
#include "Widget/WidgetLocalization.h"

#include <QDesktopServices>

namespace ruvo {

DesktopWidget::DesktopWidget(WidgetFamily family, Provider provider, std::shared_ptr<WidgetClock> clock,
                             std::string configurationPath, RuvoWidgetConfiguration configuration, Options options)
    : host_(std::move(provider), configuration.sortOrder, std::move(clock)), view_(new RuvoWidgetView(family)),
      window_(family, view_, std::move(configurationPath), configuration) {
    // The lambdas capture these raw pointers rather than this.
    WidgetWindow* window = &window_;
    RuvoWidgetView* view = view_;
    WidgetHost* host = &host_;
    bool report = options.reportLayout;
    // Each entry sets the window's language from its snapshot before the view receives it. A
    // layout report is scheduled only when the options ask for one.
    QObject::connect(host, &WidgetHost::entryShown, view, [window, view, report](const Entry& entry) {
        window->setLanguage(widgetLanguage(entry.snapshot));
        view->setEntry(entry);
        if (report) WidgetLayoutReport::scheduleAfterLayout(window);
    });
    // The view is the context object of these connections, so Qt drops them once the view is
    // destroyed.
    QObject::connect(host, &WidgetHost::nowChanged, view, [view](Date now) { view->setNow(now); });
    QObject::connect(view, &RuvoWidgetView::toggleRequested, host,
                     [host](const QString& itemID, bool start) { host->toggle(itemID, start); });
    // An empty openLink falls back to QDesktopServices.
    auto open = options.openLink ? std::move(options.openLink) : [](const QUrl& url) {
        // The desktop's handler of ruvo: links starts the application when it does not run.
        QDesktopServices::openUrl(url);
    };
    QObject::connect(view, &RuvoWidgetView::linkRequested, view, [open](const QUrl& url) { open(url); });
    QObject::connect(window, &WidgetWindow::sortOrderChanged, host,
                     [host](WidgetSortOrder order) { host->setSortOrder(order); });
}

void DesktopWidget::start(bool observe) {
    host_.start(observe);
    window_.show();
}

} // namespace ruvo
