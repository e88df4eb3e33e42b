/*
 * Answers help and unknown options first, then decides through a lock in a private runtime folder
 * whether this start is the running instance or a later one. A later start connects to the running
 * one, sends its arguments, waits up to 30 seconds for the count of refused links and ends with 0,
 * or with 1 when any were refused or the handover failed. The first start checks the display,
 * prepares logging, descriptors and signals, builds the application, model and delegate, serves
 * later starts on the claimed listener, opens its own links and runs the event loop.
 */
#include "App/RuvoApp.h"

#include "App/AppDelegate.h"
#include "App/AppLog.h"
#include "App/LinkServer.h"
#include "App/QuitSignals.h"
#include "App/RuvoApplication.h"
#include "App/RuvoLink.h"
#include "App/SingleInstance.h"
#include "AppModel/BackgroundWriter.h"
#include "AppModel/ModelLog.h"
#include "AppUI/Support/AppLanguage.h"
#include "Platform/Paths.h"
#include "Platform/Preferences.h"
#include "Platform/PrivateFolder.h"
#include "SharedState/SharedConstants.h"
#include "WindowSystem/X11Display.h"

#include <QApplication>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/resource.h>

namespace ruvo::RuvoApp {
namespace {

// The error text for an errno value, used both in exit messages and in log warnings.
std::string describe(int error) { return std::strerror(error); }

} // namespace

bool asksForHelp(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return argument == "--help" || argument == "-h"; });
}

std::optional<std::string> unknownOption(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments)
        if (argument.starts_with('-') && argument != "--help" && argument != "-h") return argument;
    return std::nullopt;
}

std::string helpText() {
    return "Ruvo\n"
           "What runs on your machine, with start and stop, from the system tray.\n"
           "\n"
           "Usage: ruvo [LINK...]\n"
           "\n"
           "Starts the application, one per user. While it runs, a start hands its links to it and\n"
           "ends; a start without links brings its desktop panel forward.\n"
           "\n"
           "Links:\n"
           "  ruvo://open          opens the popover under the tray icon\n"
           "  ruvo://session/KEY   brings the terminal of the Claude Code session KEY (percent-encoded)\n"
           "                       to the front; opens the popover when it cannot\n"
           "  ruvo://debug         is ignored\n"
           "Any other \"ruvo:\" link opens the popover; text that is not one is refused.\n"
           "\n"
           "--help, -h             shows this text.\n";
}

SortedLinks sortLinks(const std::vector<std::string>& texts) {
    SortedLinks sorted;
    // Points into `texts`, which outlives this call; only the first refused text is kept for the
    // log line.
    const std::string* first = nullptr;
    for (const auto& text : texts) {
        if (auto link = RuvoLink::parse(text)) {
            sorted.links.push_back(std::move(*link));
        } else {
            ++sorted.refused;
            if (!first) first = &text;
        }
    }
    // Quoted and escaped, so a link cannot forge log lines.
    if (first)
        qCWarning(popoverLog).nospace() << "refused link(s): " << sorted.refused << " of " << texts.size()
                                        << ", the first " << loggedText(*first);
    return sorted;
}

// With a soft limit of 1024 and a hard limit of 524288, the soft limit becomes 524288; when both
// are already equal, setrlimit is not called.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        // errno is saved before logging can overwrite it.
        int error = errno;
        qCWarning(popoverLog) << "cannot read the limit of open files:" << describe(error).c_str();
        return;
    }
    if (limit.rlim_cur == limit.rlim_max) return;
    // Kept for the warning only, since the next line overwrites the soft value.
    rlim_t soft = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        int error = errno;
        qCWarning(popoverLog) << "cannot raise the limit of open files from" << soft << "to" << limit.rlim_max << ":"
                              << describe(error).c_str();
    }
}

std::unique_ptr<RuvoApplication> makeApplication(int& argc, char** argv) {
    // The preference must be in place while the application is constructed; it is withdrawn
    // afterwards only when this call reports having set it.
    bool ownPreference = X11Display::preferImagesOverTheConnection();
    auto application = std::make_unique<RuvoApplication>(argc, argv);
    if (ownPreference) X11Display::withdrawImagesPreference();
    return application;
}

std::optional<std::string> displayProblem() {
    // No check when another Qt platform was asked for.
    if (!X11Display::isRequested()) return std::nullopt;
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY is treated like an unset one.
    if (!display || !*display)
        return std::string("no display: ruvo is a tray application for an X11 desktop (DISPLAY is not set)");
    if (!X11Display::canOpen(display)) return "cannot open the display " + std::string(display);
    return std::nullopt;
}

int run(int argc, char** argv) {
    // Skips the program's name; std::min keeps argc 0 from reading past argv and yields an empty
    // vector.
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    // Answered before the instance is claimed or a display is needed.
    if (asksForHelp(arguments)) {
        std::cout << helpText() << std::flush;
        return 0;
    }
    if (auto option = unknownOption(arguments)) {
        std::cerr << "ruvo: unknown option \"" << loggedText(*option).toStdString() << "\"\n\n"
                  << helpText() << std::flush;
        // Status 2 marks a usage error, distinct from the 1 of a runtime failure.
        return 2;
    }

    auto folder = PrivateFolder::runtimeFolder();
    if (!folder) {
        std::cerr << "ruvo: no private folder for the running instance: " << describe(folder.error()) << "\n";
        return 1;
    }
    // Three outcomes: an error number, an empty optional when another process holds the lock, or
    // the listener and lock of this instance.
    auto claim = SingleInstance::claim(*folder);
    if (!claim) {
        std::cerr << "ruvo: cannot listen in " << *folder << ": " << describe(claim.error()) << "\n";
        return 1;
    }
    if (!*claim) {
        // The arguments are sent even when empty; the running instance then brings its panel
        // forward and refuses none.
        auto refused = SingleInstance::handOver(*folder, arguments, std::chrono::seconds(30));
        if (!refused) {
            std::cerr << "ruvo: cannot reach the running instance: " << describe(refused.error()) << "\n";
            return 1;
        }
        if (*refused > 0) {
            std::cerr << "ruvo: the running instance refused " << *refused << " link(s)\n";
            return 1;
        }
        return 0;
    }
    // Only the first start needs a display; a later one hands over without one.
    if (auto problem = displayProblem()) {
        std::cerr << "ruvo: " << *problem << "\n";
        return 1;
    }

    // A pattern the user set in the environment wins.
    if (!std::getenv("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{category}: %{message}"));
    raiseDescriptorLimit();
    // Before the model exists, so that no stop it starts can be cut short by a logout's SIGTERM.
    QuitSignals::install();
    auto application = makeApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ruvo"));
    // A tray application: closing its windows does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    routeCoreLogToModelLog();
    auto clock = std::make_shared<BootClock>();
    auto writer = std::make_shared<BackgroundWriter>();
    auto registry = std::make_shared<ProcessRegistry>(ProcessRegistry::defaultProviders(), Paths::homeDirectory());
    auto store = std::make_shared<Store>(Store::defaultURL(), BackgroundWriter::executor(writer));
    AppModelOptions modelOptions;
    modelOptions.clock = clock;
    Preferences preferences = Preferences::standard();
    modelOptions.language = interfaceLanguage(AppLanguageSetting(preferences).atLaunch());
    auto model = std::make_unique<AppModel>(std::make_shared<LiveRegistry>(registry), store, preferences, modelOptions);

    AppDelegateOptions options;
    options.clock = clock;
    options.widgetStore = SharedStore::appGroup(SharedConstants::appGroupIdentifier);
    AppDelegate delegate(std::move(model), preferences, std::move(options));
    // Connections from later starts made before the server exists wait in the listener's queue
    // until it is built.
    delegate.applicationDidFinishLaunching();

    // The server is declared after `delegate`, so it is destroyed first and the captured reference
    // never dangles. The value returned is the refused count sent back to the later start.
    LinkServer server(std::move((*claim)->listener), [&delegate](const std::vector<std::string>& texts) {
        if (texts.empty()) {
            delegate.reopen();
            return 0;
        }
        auto sorted = sortLinks(texts);
        delegate.open(sorted.links);
        return sorted.refused;
    });

    QStringList own = QApplication::arguments();
    std::vector<std::string> texts;
    for (qsizetype i = 1; i < own.size(); ++i) texts.push_back(own[i].toStdString());
    // Refused own links are only logged; they do not change the exit status.
    delegate.open(sortLinks(texts).links);

    QuitSignals quitSignals;
    return QApplication::exec();
}

} // namespace ruvo::RuvoApp
