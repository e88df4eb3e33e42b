#include "AppUI/Support/DesktopActions.h"

#include "Base/FileIO.h"
#include "Base/PercentEncoding.h"
#include "Platform/Paths.h"
#include "ProcessCore/Classification/ShellQuote.h"
#include "ProcessCore/Control/LoginShellLauncher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace ruvo::DesktopActions {
namespace {

// How a terminal is told its working folder and the program to run.
enum class Way { ghostty, warp, kitty, gnomeTerminal, konsole, xfce4Terminal, workingFolderAndDashE };

Way wayOf(const std::string& terminal) {
    const std::string name = std::filesystem::path(terminal).filename().string();
    if (name == "ghostty") return Way::ghostty;
    if (name == "warp-terminal") return Way::warp;
    if (name == "kitty") return Way::kitty;
    if (name == "gnome-terminal") return Way::gnomeTerminal;
    if (name == "konsole") return Way::konsole;
    if (name == "xfce4-terminal") return Way::xfce4Terminal;
    // x-terminal-emulator, xterm and any other $TERMINAL: only "-e" is certain.
    return Way::workingFolderAndDashE;
}

bool canRunScript(const std::string& terminal) { return wayOf(terminal) != Way::warp; }

std::optional<std::string> findProgram(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        // A path is taken as it stands, as exec would, but only an absolute one.
        if (name.front() != '/' || !isExecutableFile(name)) return std::nullopt;
        return name;
    }
    return findOnPath(name);
}

bool isFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// The fallback sits inside a double-quoted expansion, where single quotes are not read as quotes;
// only a path that needs no quoting at all can stand there as it is.
std::string fallbackWord(const std::string& shell) {
    bool plain = !shell.empty() && std::all_of(shell.begin(), shell.end(), [](char c) {
        return ShellQuote::safe.find(c) != std::string_view::npos;
    });
    return plain ? shell : "/bin/sh";
}

void start(const Launch& launch) {
    QStringList arguments;
    for (const auto& argument : launch.arguments) arguments << QString::fromStdString(argument);
    QProcess::startDetached(QString::fromStdString(launch.program), arguments,
                            QString::fromStdString(launch.workingFolder));
}

// Through xdg-open when it is there, else through Qt's own URL handling. `target` is an absolute
// path or a URL, so it is never read as an option.
void openWithDefaultProgram(const QString& target, const QUrl& url) {
    if (auto opener = findProgram("xdg-open")) {
        QProcess::startDetached(QString::fromStdString(*opener), {target});
        return;
    }
    if (qGuiApp) QDesktopServices::openUrl(url);
}

// The session bus that DBUS_SESSION_BUS_ADDRESS names now, Qt's own when it names none. Qt keeps its session bus
// for good even when it could not connect; a failed connection here is dropped, so the next action tries again.
QDBusConnection sessionBus() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) return QDBusConnection::sessionBus();
    const QString name = QStringLiteral("ruvo session bus ") + address;
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) QDBusConnection::disconnectFromBus(name);
    return bus;
}

} // namespace

std::optional<std::string> chooseTerminal(bool toRunScript) {
    if (const char* chosen = std::getenv("TERMINAL"); chosen && *chosen) {
        if (auto found = findProgram(chosen); found && (!toRunScript || canRunScript(*found))) return found;
    }
    for (std::string_view name : terminals) {
        auto found = findProgram(std::string(name));
        if (found && (!toRunScript || canRunScript(*found))) return found;
    }
    return std::nullopt;
}

Launch openFolderLaunch(const std::string& terminal, const std::string& folder) {
    Launch launch{terminal, {}, folder};
    switch (wayOf(terminal)) {
    case Way::ghostty:
    case Way::gnomeTerminal:
    case Way::xfce4Terminal: launch.arguments = {"--working-directory=" + folder}; break;
    case Way::warp: {
        const std::string kept = std::string(PercentEncoding::unreservedPunctuation) + "/";
        launch.arguments = {"warp://action/new_window?path=" + PercentEncoding::encoded(folder, kept)};
        break;
    }
    case Way::kitty: launch.arguments = {"--directory", folder}; break;
    case Way::konsole: launch.arguments = {"--workdir", folder}; break;
    case Way::workingFolderAndDashE: break;
    }
    return launch;
}

std::optional<Launch> runScriptLaunch(const std::string& terminal, const std::string& script,
                                      const std::string& folder) {
    // The script enters the folder itself; a folder that is gone is its error to show.
    Launch launch{terminal, {}, isFolder(folder) ? folder : std::string()};
    switch (wayOf(terminal)) {
    case Way::ghostty: launch.arguments = {"--working-directory=" + folder, "-e", script}; break;
    case Way::gnomeTerminal: launch.arguments = {"--working-directory=" + folder, "--", script}; break;
    case Way::xfce4Terminal: launch.arguments = {"--working-directory=" + folder, "-x", script}; break;
    case Way::kitty: launch.arguments = {"--directory", folder, script}; break;
    case Way::konsole: launch.arguments = {"--workdir", folder, "-e", script}; break;
    case Way::workingFolderAndDashE: launch.arguments = {"-e", script}; break;
    case Way::warp: return std::nullopt;
    }
    return launch;
}

std::string scriptFolder() { return Paths::cacheHome() + "/Ruvo/Launch"; }

bool isScriptName(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    return name.find_first_not_of('.') != std::string_view::npos;
}

std::string scriptText(const std::string& command, const std::string& folder, const std::string& fallbackShell) {
    const std::string shell = "\"${SHELL:-" + fallbackWord(fallbackShell) + "}\"";
    return "#!/bin/sh\n"
           "cd " +
           ShellQuote::quote(folder) + " || exit 1\n" + shell + " -l -c " + ShellQuote::quote(command) +
           "\n"
           "exec " +
           shell + " -l";
}

void openTerminal(const std::string& folder) {
    auto terminal = chooseTerminal();
    if (!terminal) return;
    start(openFolderLaunch(*terminal, folder));
}

void runInTerminal(const std::string& command, const std::string& folder, const std::string& name) {
    if (!isScriptName(name)) return;
    auto terminal = chooseTerminal(true);
    if (!terminal) return;
    const std::string folderOfScripts = scriptFolder();
    const std::string script = folderOfScripts + "/" + name + ".command";
    if (!makeDirectories(folderOfScripts)) return;
    if (!writeFileAtomically(script, scriptText(command, folder, LoginShellLauncher::userShell()), 0700)) return;
    // Set again, whatever the file creation mask took away.
    if (::chmod(script.c_str(), 0700) != 0) return;
    if (auto launch = runScriptLaunch(*terminal, script, folder)) start(*launch);
}

void openBrowser(std::uint16_t port) {
    QUrl url(QStringLiteral("http://localhost:%1").arg(port), QUrl::StrictMode);
    if (!url.isValid()) return;
    openWithDefaultProgram(url.toString(QUrl::FullyEncoded), url);
}

void open(const QUrl& url) {
    if (!url.isLocalFile()) return;
    const std::string path = url.toLocalFile().toStdString();
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        openWithDefaultProgram(QString::fromStdString(path), url);
        return;
    }
    // Nothing there yet (a launch log before the first launch, say): the folder it would be in.
    reveal(std::filesystem::path(path).parent_path().string());
}

void reveal(const std::string& folder, std::function<void(bool shown)> done) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder));
    auto openFolder = [folder, url, done] {
        openWithDefaultProgram(QString::fromStdString(folder), url);
        if (done) done(false);
    };
    // The answer comes through the event loop.
    QDBusConnection bus = sessionBus();
    if (!QCoreApplication::instance() || !bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The items' URIs and the start-up notification id, which we have none of.
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolder, done](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         if (answered->isError())
                             openFolder();
                         else if (done)
                             done(true);
                     });
}

} // namespace ruvo::DesktopActions
