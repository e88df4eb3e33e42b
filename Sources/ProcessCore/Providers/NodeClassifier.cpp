/*
 * Groups the node, bun and deno processes of one refresh into dev-server items. classify asks the
 * context for unclaimed roots, climbing from each script process through root. It then drops
 * app-bundle and tooling roots and looks up a node manifest through the shared locator. From the
 * root's arguments and its members' environments it builds the title, the signature and, when
 * possible, a launch spec. isScriptProcess, isTooling and isPackageManager drive both the climb
 * and the filters.
 */
#include "ProcessCore/Providers/NodeClassifier.h"

#include "ProcessCore/Classification/CommandNormalizer.h"
#include "ProcessCore/Classification/ShellQuote.h"
#include "ProcessCore/Model/PathTail.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace ruvo {
namespace {

std::string joinedArguments(const RawProcess& process) {
    // Joins the arguments with single spaces into one string, so each tooling marker is searched
    // in a single pass.
    std::string joined;
    for (size_t i = 0; i < process.arguments.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += process.arguments[i];
    }
    return joined;
}

// A package manager that retitled itself ("npm run my dev") has its words split again at every
// space, which turns a script whose name holds one into a script and its arguments. The script
// that the lifecycle event names is put back together as one word.
void joinScriptName(std::vector<std::string>& words, const std::string& script) {
    std::vector<std::string> pieces;
    // Splits the script name at single spaces and drops empty pieces, so "my dev" gives ["my",
    // "dev"].
    for (size_t start = 0; start <= script.size();) {
        size_t space = script.find(' ', start);
        if (space == std::string::npos) space = script.size();
        if (space > start) pieces.push_back(script.substr(start, space - start));
        start = space + 1;
    }
    // A one-piece script needs no rejoining, and only a command led by a package manager is
    // treated as retitled.
    if (pieces.size() < 2 || words.empty() || !CommandNormalizer::packageManagers().contains(pathTail(words.front())))
        return;
    // Searches from the second word, past the package manager, for the first run of the pieces in
    // order. For example, [npm, run, my, dev] with the script "my dev" becomes [npm, run, "my
    // dev"].
    auto at = std::search(words.begin() + 1, words.end(), pieces.begin(), pieces.end());
    if (at == words.end()) return;
    *at = script;
    words.erase(at + 1, at + static_cast<std::ptrdiff_t>(pieces.size()));
}

} // namespace

const std::set<std::string>& NodeClassifier::runtimeNames() {
    static const std::set<std::string> names{"node", "bun", "deno"};
    return names;
}

const std::set<std::string>& NodeClassifier::shellNames() {
    static const std::set<std::string> names{"sh", "bash", "zsh", "dash", "fish"};
    return names;
}

const std::set<std::string>& NodeClassifier::restoredEnvironmentKeys() {
    static const std::set<std::string> keys{"PORT", "HOST", "NODE_ENV", "NODE_OPTIONS"};
    return keys;
}

const std::vector<std::string>& NodeClassifier::toolingMarkers() {
    static const std::vector<std::string> markers{
        "--stdio",        "--node-ipc",   "--clientProcessId",     "tsserver",   "typingsInstaller", "language-server",
        "languageserver", "eslintServer", "@modelcontextprotocol", "mcp-server", "claude-code",      "copilot",
    };
    return markers;
}

bool NodeClassifier::isScriptProcess(const RawProcess& process) {
    // A process counts if its executable is a runtime. Otherwise it counts when the last component
    // of its first argument is a runtime or a package manager.
    if (runtimeNames().contains(process.executableName)) return true;
    std::string first = process.arguments.empty() ? std::string() : pathTail(process.arguments.front());
    return runtimeNames().contains(first) || CommandNormalizer::packageManagers().contains(first);
}

bool NodeClassifier::isPackageManager(const RawProcess& process) {
    // Judges the first word of the normalised command rather than the raw first argument.
    auto words = CommandNormalizer::normalize(process.arguments, std::nullopt, "", true);
    return !words.empty() && CommandNormalizer::packageManagers().contains(words.front());
}

bool NodeClassifier::isTooling(const RawProcess& process, bool hasPorts) {
    // An executable inside an app bundle is always tooling, whatever its arguments or ports.
    if (DetectionContext::isAppBundleExecutable(process.executablePath)) return true;
    std::string joined = joinedArguments(process);
    for (const auto& marker : toolingMarkers())
        if (joined.find(marker) != std::string::npos) return true;
    // A globally installed tool that serves nothing is the user's tooling, not a dev server.
    return !hasPorts && process.arguments.size() >= 2 &&
           process.arguments[1].find("/lib/node_modules/") != std::string::npos && !isPackageManager(process);
}

const RawProcess& NodeClassifier::root(const RawProcess& process, const DetectionContext& context) {
    const RawProcess* current = &process;
    // Each step moves to an ancestor, so the walk ends; the bound only guards a table with a cycle.
    for (size_t steps = 0; steps <= context.processes().size(); ++steps) {
        const RawProcess* parent = context.parent(*current);
        // The climb stops at a missing parent or at one that is not in the unclaimed set.
        if (!parent || !context.unclaimed().contains(parent->pid)) break;
        // A parent that runs a script and is not tooling becomes the new root. So the node child
        // of "npm run dev" climbs up to npm.
        if (isScriptProcess(*parent) && !isTooling(*parent, false)) {
            current = parent;
            continue;
        }
        if (shellNames().contains(parent->executableName)) {
            // The shell a package manager runs a script in is passed over, never a root.
            const RawProcess* grandparent = context.parent(*parent);
            // The shell is skipped only when its own parent is an unclaimed package manager. A
            // shell started by anything else ends the climb, leaving the shell's child as root.
            if (grandparent && context.unclaimed().contains(grandparent->pid) && isScriptProcess(*grandparent) &&
                isPackageManager(*grandparent)) {
                current = grandparent;
                continue;
            }
        }
        break;
    }
    return *current;
}

LaunchSpec NodeClassifier::launchSpec(const RawProcess& root, const std::vector<RawProcess>& members,
                                      const std::string& workingDirectory, const std::string& home) {
    LaunchSpec spec;
    // Passes false as the last argument, where classify's signature passes true.
    auto words = CommandNormalizer::normalize(root.arguments, workingDirectory, home, false);
    // Only the first member that carries npm_lifecycle_event decides which script name is
    // rejoined.
    for (const auto& member : members)
        if (auto event = member.environment.find("npm_lifecycle_event"); event != member.environment.end()) {
            joinScriptName(words, event->second);
            break;
        }
    spec.command = ShellQuote::join(words);
    spec.workingDirectory = workingDirectory;
    // The variables and the search path come from one process, so they fit together.
    const std::map<std::string, std::string>* source = &root.environment;
    // The first member with a PATH supplies every variable. When no member has one, the root's own
    // environment is used.
    for (const auto& member : members)
        if (member.environment.contains("PATH")) {
            source = &member.environment;
            break;
        }
    for (const auto& [key, value] : *source)
        if (restoredEnvironmentKeys().contains(key)) spec.environment.emplace(key, value);
    if (auto path = source->find("PATH"); path != source->end()) spec.capturedPath = path->second;
    return spec;
}

std::vector<DetectedItem> NodeClassifier::classify(const DetectionContext& context, ProjectLocator& locator) {
    // Each process maps to the root of its climb, or to null when it is not a script process.
    auto roots = context.unclaimedRoots([&](const RawProcess& process) -> const RawProcess* {
        return isScriptProcess(process) ? &root(process, context) : nullptr;
    });

    // Only node manifests are sought, so a folder holding another kind of project yields no
    // manifest here.
    static const std::set<ProjectManifest::Kind> nodeOnly{ProjectManifest::Kind::node};
    std::vector<DetectedItem> items;
    std::unordered_set<int32_t> used;
    for (const auto& [pid, rootProcess] : roots) {
        const RawProcess& top = *rootProcess;
        // A root that became a member of an earlier item is skipped, so it cannot start a second
        // item.
        if (used.contains(pid)) continue;

        std::vector<RawProcess> members = context.members(top);
        std::vector<uint16_t> ports = DetectionContext::listeningPorts(members);

        // Roots that sit inside an app bundle, or whose parent does, are dropped.
        if (DetectionContext::isAppBundleExecutable(top.executablePath)) continue;
        if (const RawProcess* parent = context.parent(top);
            parent && DetectionContext::isAppBundleExecutable(parent->executablePath))
            continue;
        // With ports present, the globally-installed rule of isTooling no longer applies, so a
        // global tool that listens is kept.
        if (isTooling(top, !ports.empty())) continue;

        // When the root has no working directory, the first member that has one supplies it.
        std::optional<std::string> workingDirectory = top.workingDirectory;
        if (!workingDirectory)
            for (const auto& member : members)
                if (member.workingDirectory) {
                    workingDirectory = member.workingDirectory;
                    break;
                }
        std::optional<ProjectManifest> manifest = locator.manifest(workingDirectory, nodeOnly);
        std::optional<std::string> lifecycleEvent;
        for (const auto& member : members)
            if (auto found = member.environment.find("npm_lifecycle_event"); found != member.environment.end()) {
                lifecycleEvent = found->second;
                break;
            }
        // A runtime that serves nothing, lies in no project and runs no package script is no dev server.
        if (ports.empty() && !manifest && !lifecycleEvent) continue;
        // A script inside a container is the container's, which the engine's provider shows.
        if (context.isContainerProcess(top)) continue;

        auto words = CommandNormalizer::normalize(top.arguments, workingDirectory, context.homeDirectory(), true);
        // The lifecycle event wins over the command summary. For a project named web with the
        // event "dev", the title becomes "web (dev)".
        std::optional<std::string> summary = lifecycleEvent ? lifecycleEvent : CommandNormalizer::summary(words);
        std::optional<std::string> projectName;
        std::string title;
        if (manifest) {
            projectName = manifest->displayName();
            title = summary ? *projectName + " (" + *summary + ")" : *projectName;
        } else {
            // With no manifest there is no project name; if there is no summary either, the title
            // falls back to the executable's name.
            title = summary ? *summary : top.executableName;
        }

        std::vector<ProcessReference> references = DetectionContext::references(members);
        std::optional<LaunchSpec> launch;
        // A launch spec needs a working directory and is skipped when hasOverwrittenCommand holds
        // for the root.
        if (workingDirectory && !CommandNormalizer::hasOverwrittenCommand(top.arguments, top.environment))
            launch = launchSpec(top, members, *workingDirectory, context.homeDirectory());

        // Builds the signature from the words normalised with true and from the abbreviated
        // folder, the same shape ManualItem::signature builds for a typed command.
        ProcessSignature signature{ProcessCategory::node, words, context.abbreviate(workingDirectory)};
        items.emplace_back(std::move(signature), std::move(title), std::move(projectName),
                           CommandNormalizer::restoringRetitledArguments(top.arguments), std::move(ports),
                           top.startDate, top.reference(), std::move(references),
                           context.exclusiveProcessGroup(top, members), std::move(launch), std::nullopt, std::nullopt,
                           true);
        // Members are marked used only after their item is built, so later roots within this group
        // are skipped.
        for (const auto& member : members) used.insert(member.pid);
    }
    return items;
}

} // namespace ruvo
