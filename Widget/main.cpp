// ruvo-widget: one widget of the given family on the desktop.
#include "SharedState/SharedConstants.h"
#include "SharedState/SharedStore.h"
#include "Widget/DesktopWidget.h"
#include "Widget/Provider.h"
#include "Widget/RuvoWidgetConfiguration.h"
#include "Widget/WidgetClock.h"
#include "Widget/WidgetCommandLine.h"
#include "Widget/WidgetLayoutReport.h"

#include <QApplication>
#include <QThreadPool>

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
    // Qt's raster engine spreads the fills of a large paint over the global thread pool, whose threads end
    // after 30 idle seconds: a widget repainted less often would start them anew for every paint.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);

    auto clock = std::make_shared<SystemWidgetClock>();
    Provider provider(SharedStore::appGroup(SharedConstants::appGroupIdentifier), [clock] { return clock->now(); });
    std::string configurationPath = RuvoWidgetConfiguration::filePath(line.instance);
    RuvoWidgetConfiguration configuration = RuvoWidgetConfiguration::load(configurationPath);

    DesktopWidget widget(line.family, std::move(provider), clock, std::move(configurationPath), configuration,
                         {.openLink = {}, .reportLayout = WidgetLayoutReport::isRequested()});
    widget.start();
    return application.exec();
}
