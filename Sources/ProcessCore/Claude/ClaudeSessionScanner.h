#pragma once

#include "Base/Date.h"
#include "ProcessCore/Claude/ClaudeSession.h"
#include "ProcessCore/Claude/ClaudeSessionLog.h"
#include "ProcessCore/Claude/ClaudeSubagent.h"
#include "ProcessCore/Claude/ClaudeTokenLedger.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Model/RawProcess.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// Turns a refresh's process table into the running Claude Code sessions, followed by the sessions
// that ended recently, and keeps the token ledger current. One caller at a time.
class ClaudeSessionScanner {
public:
    // A transcript file as a folder listing saw it.
    struct LogFile {
        std::string path;
        Date modified;
        int64_t size = 0;
        bool operator==(const LogFile&) const = default;
    };

    // How the terminal walk learns about ancestors that the process table does not hold.
    struct AncestorLookup {
        std::function<std::optional<std::string>(int32_t)> executablePath;
        std::function<std::optional<int32_t>(int32_t)> parentPID;
        // Through the kernel's process information.
        static AncestorLookup system();
    };

    static constexpr size_t recentLimit = 6;
    static constexpr double recentWindow = 604800;
    static constexpr size_t tailBytes = 262144;
    static constexpr double claimSlack = 2.0;
    static constexpr double freshness = 4.0;
    static constexpr size_t recentIndexSize = 24;
    static constexpr double recentIndexLifetime = 30;
    static constexpr size_t parseCacheLimit = 64;
    static constexpr double subagentActivityLimit = 1800;

    explicit ClaudeSessionScanner(std::string home, double ledgerPassInterval = ClaudeTokenLedger::defaultPassInterval);

    std::vector<ClaudeSession> scan(const DetectionContext& context);
    // The same with the scan's clock given.
    std::vector<ClaudeSession> scan(const DetectionContext& context, Date now);
    const ClaudeTokenLedger::Totals& tokenTotals() const { return ledger_.totals(); }

    // Recognition of Claude Code processes.
    static bool isClaudeCode(const RawProcess& process);
    static bool descendsFromClaude(const RawProcess& process, const DetectionContext& context);
    static bool isInsideClaudeApp(const RawProcess& process, const DetectionContext& context);
    // The nearest ancestor that is a terminal application.
    static std::optional<int32_t> terminalApp(const RawProcess& process, const DetectionContext& context);
    static std::optional<int32_t> terminalApp(const RawProcess& process, const DetectionContext& context,
                                              const AncestorLookup& lookup);
    // An application bundle's executable, or a terminal emulator known by its executable name.
    static bool isTerminalExecutable(std::string_view path);

    // Claude Code's files.
    static std::string projectDirectoryName(std::string_view workingDirectory);
    // The folder's transcripts, newest first.
    static std::vector<LogFile> logFiles(const std::string& folder);
    static std::string tail(const std::string& path, size_t bytes);
    static std::vector<ClaudeSubagent> runningSubagents(const std::string& transcriptPath, Date now);

private:
    struct Parsed {
        LogFile file;
        ClaudeSessionLog log;
    };
    struct RecentIndex {
        std::vector<LogFile> files;
        Date expires;
    };

    // Every name in the folder but "." and ".."; empty when it cannot be listed.
    static std::vector<std::string> entryNames(const std::string& folder);
    ClaudeSessionLog read(const LogFile& file);
    std::vector<LogFile> recentLogs(Date now);

    std::string home_;
    std::map<std::string, Parsed> parsed_;
    std::optional<RecentIndex> recentIndex_;
    ClaudeTokenLedger ledger_;
};

} // namespace ruvo
