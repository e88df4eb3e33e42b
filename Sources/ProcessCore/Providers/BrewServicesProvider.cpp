/*
 * Finds Homebrew formula services by reading the service property lists under each entry of the
 * prefix's opt folder. It marks a service registered from the user's LaunchAgents and systemd user
 * units, and matches services to running processes by executable path. detect goes through
 * services(), which reuses the cached index until it expires and otherwise rereads and
 * deduplicates. start and stop run brew and then drop the index. The mutex covers only the index
 * and the refused paths.
 */
#include "ProcessCore/Providers/BrewServicesProvider.h"

#include "Base/CoreLog.h"
#include "Base/FileIO.h"
#include "Base/Utf8.h"
#include "ProcessCore/Control/ProcessTerminator.h"
#include "ProcessCore/Model/ProcessSignature.h"
#include "ProcessCore/Providers/PropertyListGuard.h"
#include "ProcessCore/System/Subprocess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

namespace ruvo {
namespace {

namespace fs = std::filesystem;

// Names of a folder's entries, sorted; none when it cannot be listed.
std::vector<std::string> entryNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // An error on opening or during iteration ends the listing; names gathered before a
    // mid-listing error are kept.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
        names.push_back(entries->path().filename().string());
    // Sorting makes the scan order, and so which duplicate counts as found first, independent of
    // the file system.
    std::ranges::sort(names);
    return names;
}

bool hasLabelPrefix(std::string_view name) {
    return std::ranges::any_of(BrewService::labelPrefixes,
                               [&](std::string_view prefix) { return name.starts_with(prefix); });
}

bool isServicePlist(std::string_view name) { return name.ends_with(".plist") && hasLabelPrefix(name); }

// Symbolic links resolved; a path that does not exist stays as it is.
std::string resolvedPath(const std::string& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved.string();
}

// "60" for whole seconds, else "0.25": the limit as the error text gives it.
std::string secondsText(std::chrono::milliseconds limit) {
    long long ms = limit.count();
    std::string text = std::to_string(ms / 1000);
    if (long long fraction = ms % 1000; fraction != 0) {
        // For 1500 ms, 1500 / 1000 gives "1", then 1000 + 500 gives "1500", substr drops the
        // leading 1 to leave "500", and trailing zeros go to leave "5", giving "1.5". Adding 1000
        // keeps leading zeros, so 50 ms gives "050", then "05", then "0.05".
        std::string digits = std::to_string(1000 + fraction).substr(1);
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text;
}

// The first line with any character in it, as brew wrote it.
std::optional<std::string> firstLine(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Empty lines are skipped, so "\n\nError: x\n" yields "Error: x"; a line of spaces counts
        // as non-empty.
        if (end > start) return text.substr(start, end - start);
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace

// The prefixes are searched once, at construction, so a Homebrew installed later is not seen by
// this provider.
BrewServicesProvider::BrewServicesProvider(std::string home)
    : BrewServicesProvider(std::move(home), findPrefix(prefixCandidates())) {}

BrewServicesProvider::BrewServicesProvider(std::string home, std::optional<std::string> prefix)
    : BrewServicesProvider(std::move(home), std::move(prefix), Options()) {}

BrewServicesProvider::BrewServicesProvider(std::string home, std::optional<std::string> prefix, Options options)
    : home_(std::move(home)), prefix_(std::move(prefix)), options_(std::move(options)) {}

const std::vector<std::string>& BrewServicesProvider::prefixCandidates() {
    static const std::vector<std::string> candidates = {"/opt/homebrew", "/usr/local", "/home/linuxbrew/.linuxbrew"};
    return candidates;
}

std::optional<std::string> BrewServicesProvider::findPrefix(const std::vector<std::string>& candidates) {
    for (const auto& candidate : candidates) {
        if (isExecutableFile(candidate + "/bin/brew")) return candidate;
    }
    return std::nullopt;
}

std::vector<DetectedItem> BrewServicesProvider::detect(const DetectionContext& context) {
    if (!prefix_) return {};
    return items(services(), context);
}

void BrewServicesProvider::start(const DetectedItem& item) {
    if (!item.handle) throw ProviderError::missingLaunchSpec();
    brew({"services", "start", *item.handle});
    std::lock_guard lock(mutex_);
    // Dropped only after brew returns, so the next detect rereads; if brew throws, the index is
    // kept.
    index_.reset();
}

void BrewServicesProvider::stop(const DetectedItem& item, bool force) {
    // Without a handle the item cannot be named to brew, and that is reported as notRunning.
    if (!item.handle) throw ProviderError::notRunning();
    brew({"services", "stop", *item.handle});
    // Runs only after brew returned without throwing, so a failed brew stop kills nothing.
    if (force && item.isRunning) ProcessTerminator(0.0).terminate(item);
    std::lock_guard lock(mutex_);
    index_.reset();
}

std::vector<BrewService> BrewServicesProvider::services() {
    const Date current = now();
    {
        std::lock_guard lock(mutex_);
        // Checked and copied under the lock; on a miss the lock is released for the scan, so two
        // callers may both read, and the later one's index wins.
        if (index_ && index_->expires > current) return index_->services;
    }
    std::vector<BrewService> found = deduplicated(readServices());
    std::lock_guard lock(mutex_);
    // Expiry counts from the time taken before the scan, so a slow scan shortens the index's life.
    index_ = Index{found, current.adding(indexLifetime)};
    return found;
}

void BrewServicesProvider::logSkipped(const std::string& path, const std::string& reason) {
    {
        std::lock_guard lock(mutex_);
        if (!refused_.insert(path).second) return;
    }
    CoreLog::warning("Homebrew service file " + CoreLog::quoted(path) + " skipped: it " + reason);
}

std::vector<BrewService> BrewServicesProvider::readServices() {
    std::set<std::string> registered;
    // A plist in LaunchAgents whose file name equals a service file's name marks that service
    // registered.
    for (const auto& name : entryNames(home_ + "/Library/LaunchAgents"))
        if (isServicePlist(name)) registered.insert(name);
    // On Linux `brew services` writes a systemd user unit under the home folder whatever
    // XDG_CONFIG_HOME says; the XDG folder is looked at as well.
    std::set<std::string> units;
    std::vector<std::string> unitFolders = {home_ + "/.config/systemd/user"};
    // A relative XDG_CONFIG_HOME is ignored; if it names the same folder as the home one, the set
    // absorbs the repeated names.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        unitFolders.push_back(std::string(config) + "/systemd/user");
    for (const auto& folder : unitFolders)
        for (auto& name : entryNames(folder)) units.insert(std::move(name));

    std::vector<BrewService> collected;
    const std::string opt = *prefix_ + "/opt";
    for (const auto& entry : entryNames(opt)) {
        const std::string folder = opt + "/" + entry;
        for (const auto& name : entryNames(folder)) {
            if (!isServicePlist(name)) continue;
            const std::string path = folder + "/" + name;
            auto bytes = readRegularFileUpTo(path, BrewService::maximumFileSize);
            // Only a file over the size limit is logged; other read failures are skipped silently.
            if (!bytes) {
                if (bytes.error() == EFBIG)
                    logSkipped(path, "is larger than " + std::to_string(BrewService::maximumFileSize) + " bytes");
                continue;
            }
            if (auto verdict = PropertyListGuard::check(*bytes); verdict != PropertyListGuard::Verdict::acceptable) {
                logSkipped(path, PropertyListGuard::describe(verdict));
                continue;
            }
            std::optional<BrewService> service = BrewService::parse(*bytes, registered.contains(name), resolvedPath);
            if (!service) continue;
            // For formula redis, a unit named homebrew.redis.service marks it registered even
            // without a launch agent.
            if (!service->isRegistered && units.contains("homebrew." + service->formula + ".service"))
                service->isRegistered = true;
            collected.push_back(std::move(*service));
        }
    }
    return collected;
}

std::vector<BrewService> BrewServicesProvider::deduplicated(const std::vector<BrewService>& services) {
    std::map<std::string, BrewService> chosen;
    for (const auto& service : services) {
        auto [candidate, inserted] = chosen.try_emplace(service.formula, service);
        if (inserted) continue;
        const BrewService& current = candidate->second;
        // Suppose redis is found first as an unregistered homebrew.mxcl.redis and then as a
        // registered sh.brew.redis: the second wins on registration. If both were registered, it
        // would still win on its sh.brew. label. Ties keep the first.
        bool better = (service.isRegistered && !current.isRegistered) ||
                      (service.isRegistered == current.isRegistered && service.label.starts_with("sh.brew.") &&
                       !current.label.starts_with("sh.brew."));
        if (better) candidate->second = service;
    }
    std::vector<BrewService> result;
    result.reserve(chosen.size());
    for (auto& [formula, service] : chosen) result.push_back(std::move(service));
    return result;
}

std::vector<DetectedItem> BrewServicesProvider::items(const std::vector<BrewService>& services,
                                                      const DetectionContext& context) {
    std::unordered_map<std::string, const BrewService*> byProgram;
    // try_emplace keeps the first service for a program, so a second formula with the same
    // executable path never matches.
    for (const auto& service : services) byProgram.try_emplace(service.program, &service);

    std::unordered_map<std::string, const RawProcess*> matches;
    for (const RawProcess* process : context.unclaimedProcesses()) {
        auto service = byProgram.find(process->executablePath);
        if (service == byProgram.end()) continue;
        const RawProcess* top = context.process(process->pid);
        if (!top) continue;
        // A worker's parent of the same program is the service's root; a loop in the table ends the climb.
        std::set<int32_t> seen{top->pid};
        while (const RawProcess* parent = context.parent(*top)) {
            // With postgres workers under a postgres postmaster under launchd, the climb stops at
            // the postmaster, because launchd's path differs.
            if (parent->executablePath != top->executablePath || !seen.insert(parent->pid).second) break;
            top = parent;
        }
        // A later matching process overwrites an earlier one, so if a formula has two separate
        // roots, the last one scanned is kept.
        matches[service->second->formula] = top;
    }

    std::vector<DetectedItem> result;
    for (const auto& service : services) {
        auto match = matches.find(service.formula);
        if (match == matches.end() && !service.isRegistered) continue;
        DetectedItem item;
        item.signature.category = ProcessCategory::database;
        // The signature holds only the formula, so the id is the same whether or not the service
        // runs, whatever its program path or prefix.
        item.signature.command = {"brew", "services", service.formula};
        item.id = item.signature.id();
        item.title = service.formula;
        item.commandLine = {"brew", "services", "start", service.formula};
        item.handle = service.formula;
        if (match != matches.end()) {
            const RawProcess& root = *match->second;
            // The root comes first in members, then its descendants in the context's order. Ports
            // are merged through a set, so they end up ascending and unique.
            std::vector<RawProcess> members{root};
            for (auto& descendant : context.descendants(root.pid)) members.push_back(std::move(descendant));
            std::set<uint16_t> ports;
            for (const auto& member : members) {
                item.members.push_back(member.reference());
                ports.insert(member.listeningPorts.begin(), member.listeningPorts.end());
            }
            item.ports.assign(ports.begin(), ports.end());
            item.root = root.reference();
            item.startDate = root.startDate;
            item.isRunning = true;
        }
        result.push_back(std::move(item));
    }
    return result;
}

void BrewServicesProvider::brew(const std::vector<std::string>& words) const {
    if (!prefix_) throw ProviderError::unsupported();
    Subprocess program;
    program.executable = *prefix_ + "/bin/brew";
    program.arguments = words;
    // brew gets the current environment with auto-update and hints turned off, and a PATH limited
    // to the prefix's bin and sbin plus the system folders.
    program.environment = Subprocess::currentEnvironment();
    program.environment["HOMEBREW_NO_AUTO_UPDATE"] = "1";
    program.environment["HOMEBREW_NO_ENV_HINTS"] = "1";
    program.environment["PATH"] = *prefix_ + "/bin:" + *prefix_ + "/sbin:/usr/bin:/bin:/usr/sbin:/sbin";
    program.output = Subprocess::Stream::discard;
    program.errorOutput = Subprocess::Stream::capture;
    program.captureLimit = 64 * 1024;
    program.timeLimit = options_.brewTimeLimit;

    Subprocess::Result result = program.run();
    // A timeout is reported before the exit status; with the default limit the message reads "brew
    // did not finish in 60 s".
    if (result.timedOut)
        throw ProviderError::launchFailed("brew did not finish in " + secondsText(options_.brewTimeLimit) + " s");
    if (result.succeeded()) return;
    // brew's first non-empty error line, with its UTF-8 repaired, becomes the message; only a
    // silent failure falls back to the status.
    if (auto line = firstLine(Utf8::repaired(result.errorOutput))) throw ProviderError::launchFailed(*line);
    // A signal counts as the status, as the platform's task objects report it.
    int status = result.exitStatus ? *result.exitStatus : result.signal;
    throw ProviderError::launchFailed("brew exited with " + std::to_string(status));
}

Date BrewServicesProvider::now() const { return options_.now ? options_.now() : Date::now(); }

} // namespace ruvo
