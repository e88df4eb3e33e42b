/*
 * Gives ClaudeSessionScanner's ancestor lookup its live-system form through LibProc, answering
 * each process's executable path and parent id, and lets the two-argument terminalApp use it.
 */
#include "ProcessCore/Claude/ClaudeSessionScanner.h"

#include "ProcessCore/System/LibProc.h"

namespace ruvo {

ClaudeSessionScanner::AncestorLookup ClaudeSessionScanner::AncestorLookup::system() {
    return AncestorLookup{
        [](int32_t pid) { return LibProc::executablePath(pid); },
        [](int32_t pid) -> std::optional<int32_t> {
            auto info = LibProc::bsdInfo(pid);
            // A process whose info cannot be read has no known parent.
            if (!info) return std::nullopt;
            return info->parentPID;
        },
    };
}

std::optional<int32_t> ClaudeSessionScanner::terminalApp(const RawProcess& process, const DetectionContext& context) {
    // Built once, on first call.
    static const AncestorLookup lookup = AncestorLookup::system();
    return terminalApp(process, context, lookup);
}

} // namespace ruvo
