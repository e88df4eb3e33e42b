// ruvo-widget: one widget of the given family on the desktop.
#include "SharedState/SharedConstants.h"
#include "SharedState/SharedStore.h"
#include "Widget/Provider.h"
#include "Widget/RuvoWidgetView.h"
#include "Widget/WidgetClock.h"
#include "Widget/WidgetCommandLine.h"
#include "Widget/WidgetConfiguration.h"
#include "Widget/WidgetHost.h"
#include "Widget/WidgetLayoutReport.h"
#include "Widget/WidgetLocalization.h"
#include "Widget/WidgetWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace ruvo;
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Answered before Qt needs a display, so --help and refusals work anywhere.
    WidgetCommandLine line = WidgetCommandLine::parse(arguments);
    if (line.action == WidgetCommandLine::Action::help) {
        std::fputs(WidgetCommandLine::helpText().c_str(), stdout);
        return 0;
    }
    if (line.action == WidgetCommandLine::Action::refuse) {
        std::fprintf(stderr, "ruvo-widget: %s\n", line.message.c_str());
        return 2;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ruvo-widget"));
    QApplication::setQuitOnLastWindowClosed(true);

    auto clock = std::make_shared<SystemWidgetClock>();
    Provider provider(SharedStore::appGroup(SharedConstants::appGroupIdentifier), [clock] { return clock->now(); });
    std::string configurationPath = WidgetConfiguration::filePath(line.instance);
    WidgetConfiguration configuration = WidgetConfiguration::load(configurationPath);

    WidgetHost host(std::move(provider), configuration.sortOrder, clock);
    auto* view = new RuvoWidgetView(line.family);
    WidgetWindow window(line.family, view, configurationPath, configuration);
    view->setRounded(window.isTranslucent());
    bool report = WidgetLayoutReport::isRequested();

    QObject::connect(&host, &WidgetHost::entryShown, view, [&window, view, report](const Entry& entry) {
        window.setLanguage(widgetLanguage(entry.snapshot));
        view->setEntry(entry);
        if (report) WidgetLayoutReport::scheduleAfterLayout(&window);
    });
    QObject::connect(&host, &WidgetHost::nowChanged, view, [view](Date now) { view->setNow(now); });
    QObject::connect(view, &RuvoWidgetView::toggleRequested, &host,
                     [&host](const QString& itemID, bool start) { host.toggle(itemID, start); });
    QObject::connect(view, &RuvoWidgetView::linkRequested, view, [](const QUrl& url) {
        // The desktop's handler of ruvo: links starts the application when it does not run.
        QDesktopServices::openUrl(url);
    });
    QObject::connect(&window, &WidgetWindow::sortOrderChanged, &host,
                     [&host](WidgetSortOrder order) { host.setSortOrder(order); });

    host.start();
    window.show();
    return application.exec();
}
