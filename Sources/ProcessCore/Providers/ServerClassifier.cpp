/*
 * Turns each still unclaimed process that listens on a port into a server item, skipping system
 * executables, application bundles, lima plumbing and container processes. classify hands the
 * context a filter that rejects those processes and lifts each accepted one to its root, and the
 * context returns the roots. For each root it then gathers the members and their ports, a title
 * from the normalized command (prefixed by the project name when the locator finds a manifest)
 * and, where possible, a launch spec for restarting it.
 */
#include "ProcessCore/Providers/ServerClassifier.h"

#include "ProcessCore/Classification/CommandNormalizer.h"
#include "ProcessCore/Classification/ShellQuote.h"

#include <algorithm>
#include <map>

namespace ruvo {

const std::vector<std::string>& ServerClassifier::systemPrefixes() {
    // Matched with starts_with on the whole executable path, so "/usr/sbin/x" counts as system
    // while "/usr/local/sbin/x" does not.
    static const std::vector<std::string> prefixes{"/System/", "/usr/libexec/", "/usr/sbin/", "/sbin/",
                                                   "/Library/Apple/"};
    return prefixes;
}

const std::set<std::string>& ServerClassifier::launchEnvironmentKeys() {
    static const std::set<std::string> keys{"PORT", "HOST"};
    return keys;
}

bool ServerClassifier::isVirtualMachinePlumbing(const RawProcess& process) {
    if (process.executableName == "limactl") return true;
    for (const auto& argument : process.arguments)
        if (argument.find("/_lima/") != std::string::npos || argument.find("/.lima/") != std::string::npos) return true;
    return false;
}

const RawProcess& ServerClassifier::root(const RawProcess& process, const DetectionContext& context) {
    const RawProcess* current = &process;
    // Each step moves to an ancestor; the bound only guards a table with a cycle.
    for (size_t steps = 0; steps <= context.processes().size(); ++steps) {
        const RawProcess* parent = context.parent(*current);
        // Climbing stops at the first parent that is missing, already claimed or runs another
        // executable path: a node worker under a node parent moves up to it, one under a shell
        // stays put.
        if (!parent || !context.unclaimed().contains(parent->pid) || parent->executablePath != current->executablePath)
            break;
        current = parent;
    }
    return *current;
}

std::vector<DetectedItem> ServerClassifier::classify(const DetectionContext& context, ProjectLocator& locator) {
    auto roots = context.unclaimedRoots([&](const RawProcess& process) -> const RawProcess* {
        if (process.listeningPorts.empty() || process.executablePath.empty()) return nullptr;
        const std::string& path = process.executablePath;
        if (std::any_of(systemPrefixes().begin(), systemPrefixes().end(),
                        [&](const std::string& prefix) { return path.starts_with(prefix); }))
            return nullptr;
        if (DetectionContext::isAppBundleExecutable(path) || isVirtualMachinePlumbing(process)) return nullptr;
        // A container's ports are the engine's to show; stopping its plumbing would break the container.
        if (context.isContainerProcess(process)) return nullptr;
        const RawProcess& top = root(process, context);
        // A server started directly by an app bundle belongs to that application and yields no
        // item.
        if (const RawProcess* parent = context.parent(top);
            parent && DetectionContext::isAppBundleExecutable(parent->executablePath))
            return nullptr;
        return &top;
    });

    std::vector<DetectedItem> items;
    items.reserve(roots.size());
    for (const auto& [pid, rootProcess] : roots) {
        const RawProcess& top = *rootProcess;
        std::vector<RawProcess> members = context.members(top);
        std::vector<uint16_t> ports = DetectionContext::listeningPorts(members);

        const std::optional<std::string>& workingDirectory = top.workingDirectory;
        // These words, normalized with the last flag true, feed the title and the signature; the
        // launch command below normalizes the same arguments again with it false.
        auto words = CommandNormalizer::normalize(top.arguments, workingDirectory, context.homeDirectory(), true);
        // Falls back to the executable name when the normalized words give no summary.
        std::string summary = CommandNormalizer::summary(words).value_or(top.executableName);
        std::optional<ProjectManifest> manifest = locator.manifest(workingDirectory);
        std::optional<std::string> projectName;
        std::string title = summary;
        if (manifest) {
            projectName = manifest->displayName();
            // Project "shop" and summary "npm run dev" give "shop (npm run dev)".
            title = *projectName + " (" + summary + ")";
        }

        std::optional<LaunchSpec> launch;
        // No launch spec without a working directory, or when hasOverwrittenCommand reports the
        // arguments as overwritten.
        if (workingDirectory && !CommandNormalizer::hasOverwrittenCommand(top.arguments, top.environment)) {
            LaunchSpec spec;
            spec.command = ShellQuote::join(
                CommandNormalizer::normalize(top.arguments, workingDirectory, context.homeDirectory(), false));
            spec.workingDirectory = *workingDirectory;
            for (const auto& [key, value] : top.environment)
                if (launchEnvironmentKeys().contains(key)) spec.environment.emplace(key, value);
            // PATH is kept apart as capturedPath and never copied into the spec's environment.
            if (auto path = top.environment.find("PATH"); path != top.environment.end())
                spec.capturedPath = path->second;
            launch = std::move(spec);
        }

        std::vector<ProcessReference> references = DetectionContext::references(members);

        ProcessSignature signature{ProcessCategory::server, words, context.abbreviate(workingDirectory)};
        items.emplace_back(std::move(signature), std::move(title), std::move(projectName),
                           CommandNormalizer::restoringRetitledArguments(top.arguments), std::move(ports),
                           top.startDate, top.reference(), std::move(references),
                           context.exclusiveProcessGroup(top, members), std::move(launch), std::nullopt, std::nullopt,
                           true);
    }
    return items;
}

} // namespace ruvo
