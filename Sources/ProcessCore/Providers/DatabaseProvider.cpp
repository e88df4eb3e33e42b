/*
 * Recognises database, cache, queue, search and storage servers among local processes and turns
 * each server into one detected item. A process is recognised in one of three ways: by its
 * executable name, by an Erlang runtime whose arguments mention rabbit, or by the name it was
 * started under when that differs from the binary's. `items` asks the context for unclaimed roots,
 * checks each root again, skips container processes and builds an item from the root and its
 * members. Start and stop go straight to the stored process control.
 */
#include "ProcessCore/Providers/DatabaseProvider.h"

#include "ProcessCore/Classification/CommandNormalizer.h"
#include "ProcessCore/Classification/ShellQuote.h"
#include "ProcessCore/Model/PathTail.h"
#include "ProcessCore/Providers/ServerClassifier.h"

#include <algorithm>
#include <map>

namespace ruvo {
namespace {

// The names the process was started under. Debian installs redis-server and valkey-server as
// links to one binary, and the kernel names the binary, not the link. A server that retitles
// itself shows its start name as the first word of its only argument ("/usr/bin/redis-server
// 127.0.0.1:6379").
std::optional<std::string> knownInvokedName(const RawProcess& process) {
    // With no arguments there is no start name to read, so only the executable name can identify
    // the process.
    if (process.arguments.empty()) return std::nullopt;
    std::vector<std::string> candidates;
    // Candidates are tried in order: first the tail of the first restored word, then the first
    // word of a retitled single argument.
    auto words = CommandNormalizer::restoringRetitledArguments(process.arguments);
    if (!words.empty()) candidates.push_back(pathTail(words.front()));
    const std::string& first = process.arguments.front();
    bool retitled = std::all_of(process.arguments.begin() + 1, process.arguments.end(),
                                [](const std::string& argument) { return argument.empty(); });
    // In that example the space is at index 21, so the candidate is the tail of substr(0, 21),
    // "/usr/bin/redis-server".
    if (auto space = first.find(' '); retitled && space != std::string::npos)
        candidates.push_back(pathTail(std::string_view(first).substr(0, space)));
    // A candidate equal to the executable name is skipped because `displayName` already looked
    // that name up. A start name counts only when it differs from the binary's, as with one binary
    // started through its redis-server link.
    for (const auto& candidate : candidates)
        if (candidate != process.executableName)
            if (auto name = DatabaseProvider::knownServerName(candidate)) return name;
    return std::nullopt;
}

} // namespace

DatabaseProvider::DatabaseProvider(LocalProcessControl control) : control_(std::move(control)) {}

const std::vector<std::pair<std::string, std::string>>& DatabaseProvider::knownServers() {
    // Each executable appears once, so the order never changes a lookup's result. Two executables,
    // postgres and postmaster, share the display name "postgres".
    static const std::vector<std::pair<std::string, std::string>> table{
        {"postgres", "postgres"},
        {"postmaster", "postgres"},
        {"redis-server", "redis"},
        {"valkey-server", "valkey"},
        {"mysqld", "mysql"},
        {"mariadbd", "mariadb"},
        {"mongod", "mongodb"},
        {"memcached", "memcached"},
        {"nats-server", "nats"},
        {"meilisearch", "meilisearch"},
        {"typesense-server", "typesense"},
        {"minio", "minio"},
        {"clickhouse-server", "clickhouse"},
        {"etcd", "etcd"},
        {"influxd", "influxdb"},
        {"qdrant", "qdrant"},
    };
    return table;
}

std::optional<std::string> DatabaseProvider::knownServerName(std::string_view executableName) {
    // Linear scan with exact comparison, so "Postgres" or "mysqld-debug" give no name.
    for (const auto& [executable, display] : knownServers())
        if (executable == executableName) return display;
    return std::nullopt;
}

std::optional<std::string> DatabaseProvider::displayName(const RawProcess& process) {
    // The executable name is tried first, then the Erlang runtime's arguments, then the start
    // name.
    if (auto name = knownServerName(process.executableName)) return name;
    // Any argument that merely contains "rabbit" is enough for the runtime to count as the message
    // broker.
    if (process.executableName == "beam.smp" &&
        std::any_of(process.arguments.begin(), process.arguments.end(),
                    [](const std::string& argument) { return argument.find("rabbit") != std::string::npos; }))
        return std::string("rabbitmq");
    return knownInvokedName(process);
}

std::vector<DetectedItem> DatabaseProvider::items(const DetectionContext& context) {
    // Each recognised process is mapped to its server root through the classifier; an unrecognised
    // process gives no root.
    auto roots = context.unclaimedRoots([&](const RawProcess& process) -> const RawProcess* {
        // Workers forked from one executable share the root a listening server gets.
        return displayName(process) ? &ServerClassifier::root(process, context) : nullptr;
    });

    std::vector<DetectedItem> items;
    for (const auto& [pid, rootProcess] : roots) {
        const RawProcess& top = *rootProcess;
        // Only a worker may carry what names the server; such a root gives no item.
        std::optional<std::string> name = displayName(top);
        if (!name) continue;
        // A server inside a container is the container's, which the engine's provider shows.
        if (context.isContainerProcess(top)) continue;
        std::string title = *name;
        // For an executable inside a bundle such as "/Applications/Tool.app/Contents/bin/mysqld",
        // the path up to ".app/" is "/Applications/Tool", and the title becomes "mysql (Tool)".
        if (auto bundle = top.executablePath.find(".app/"); bundle != std::string::npos)
            title += " (" + pathTail(std::string_view(top.executablePath).substr(0, bundle)) + ")";

        // Ports and references are gathered from the root and all of its members, not from the
        // root alone.
        std::vector<RawProcess> processes = context.members(top);
        std::vector<uint16_t> ports = DetectionContext::listeningPorts(processes);
        std::vector<ProcessReference> references = DetectionContext::references(processes);

        std::optional<LaunchSpec> launch;
        // A launch spec is built only when the working directory is known and the arguments still
        // hold the real command. Otherwise the joined arguments could not start the same server
        // again.
        if (top.workingDirectory && !CommandNormalizer::hasOverwrittenCommand(top.arguments, top.environment)) {
            LaunchSpec spec;
            spec.command = ShellQuote::join(top.arguments);
            spec.workingDirectory = *top.workingDirectory;
            // The PATH the server ran with is stored in the spec only when its environment has
            // one.
            if (auto path = top.environment.find("PATH"); path != top.environment.end())
                spec.capturedPath = path->second;
            launch = std::move(spec);
        }

        ProcessSignature signature{
            ProcessCategory::database,
            CommandNormalizer::normalize(top.arguments, top.workingDirectory, context.homeDirectory(), true),
            context.abbreviate(top.workingDirectory)};
        items.emplace_back(std::move(signature), std::move(title), std::nullopt, top.arguments, std::move(ports),
                           top.startDate, top.reference(), std::move(references),
                           context.exclusiveProcessGroup(top, processes), std::move(launch), std::nullopt, std::nullopt,
                           true);
    }
    return items;
}

ProcessCategory DatabaseProvider::category() const { return ProcessCategory::database; }

std::vector<DetectedItem> DatabaseProvider::detect(const DetectionContext& context) { return items(context); }

void DatabaseProvider::start(const DetectedItem& item) { control_.start(item); }

void DatabaseProvider::stop(const DetectedItem& item, bool force) { control_.stop(item, force); }

} // namespace ruvo
