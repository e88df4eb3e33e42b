#pragma once

#include "Widget/Provider.h"
#include "Widget/RuvoWidgetConfiguration.h"
#include "Widget/RuvoWidgetView.h"
#include "Widget/WidgetClock.h"
#include "Widget/WidgetFamily.h"
#include "Widget/WidgetHost.h"
#include "Widget/WidgetWindow.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <string>

namespace ruvo {

// One widget on the desktop, as the program runs it: the host's entries and times reach the content
// view, the view's buttons reach the host, its links the desktop's URL handler, and the window's
// choice of order the host.
class DesktopWidget {
public:
    struct Options {
        // Opens the links of session rows and of the closed application; the desktop's handler when empty.
        std::function<void(const QUrl&)> openLink;
        // Prints the window's widgets after each entry (see WidgetLayoutReport).
        bool reportLayout = false;
    };

    DesktopWidget(WidgetFamily family, Provider provider, std::shared_ptr<WidgetClock> clock,
                  std::string configurationPath, RuvoWidgetConfiguration configuration, Options options);

    // Shows the first timeline and the window; with `observe`, listens for the application's posts.
    void start(bool observe = true);

    WidgetHost& host() { return host_; }
    WidgetWindow& window() { return window_; }
    RuvoWidgetView& view() { return *view_; }

private:
    WidgetHost host_;
    RuvoWidgetView* view_; // the window's child
    WidgetWindow window_;
};

} // namespace ruvo
