/*
 * Builds one refresh's session list. Claude Code processes that are not nested in another Claude
 * process or inside the desktop app are grouped by working folder. Within a group, the newest
 * process claims the newest unclaimed transcript modified no earlier than claimSlack before its
 * start, and that transcript's tail decides its state. Recent transcripts that no process claimed
 * become ended sessions, up to recentLimit of them. parsed_ and recentIndex_ keep parsed tails and
 * the recent listing between scans, and the token ledger is advanced at the start of every scan.
 */
#include "ProcessCore/Claude/ClaudeSessionScanner.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace ruvo {
namespace {

// A toolUse turn counts as working when the process has a busy descendant or the transcript
// changed less than freshness seconds ago. Otherwise the tool call is taken to wait for approval:
// a transcript 10 s old with no children gives needsApproval. A log with no turn at all gives
// waitingForInput.
ClaudeSession::State runningState(const ClaudeSessionLog& log, bool busy, bool fresh) {
    if (!log.lastTurn) return ClaudeSession::State::waitingForInput;
    switch (*log.lastTurn) {
    case ClaudeSessionLog::LastTurn::userPrompt:
    case ClaudeSessionLog::LastTurn::toolResult: return ClaudeSession::State::working;
    case ClaudeSessionLog::LastTurn::toolUse:
        return busy || fresh ? ClaudeSession::State::working : ClaudeSession::State::needsApproval;
    case ClaudeSessionLog::LastTurn::reply:
    case ClaudeSessionLog::LastTurn::interrupted: return ClaudeSession::State::waitingForInput;
    }
    return ClaudeSession::State::waitingForInput;
}

// An AI title wins over the last prompt; with neither, the session has no title.
std::optional<std::string> titleOf(const ClaudeSessionLog& log) { return log.title ? log.title : log.lastPrompt; }

} // namespace

ClaudeSessionScanner::ClaudeSessionScanner(std::string home, double ledgerPassInterval)
    : home_(std::move(home)), ledger_(home_ + "/.claude", ledgerPassInterval) {}

std::vector<ClaudeSession> ClaudeSessionScanner::scan(const DetectionContext& context) {
    return scan(context, Date::now());
}

std::vector<ClaudeSession> ClaudeSessionScanner::scan(const DetectionContext& context, Date now) {
    ledger_.update(now);

    // Candidates in pid order, so that claims between groups do not depend on hashing.
    std::vector<const RawProcess*> candidates;
    // A nested Claude process or one inside the desktop app is not a session of its own.
    for (const auto& [pid, process] : context.processes())
        if (isClaudeCode(process) && !descendsFromClaude(process, context) && !isInsideClaudeApp(process, context))
            candidates.push_back(&process);
    std::sort(candidates.begin(), candidates.end(),
              [](const RawProcess* a, const RawProcess* b) { return a->pid < b->pid; });

    // A vector searched linearly keeps the groups in order of their lowest pid. Processes without
    // a folder share the group "" and get no transcripts.
    std::vector<std::pair<std::string, std::vector<const RawProcess*>>> groups;
    for (const RawProcess* candidate : candidates) {
        std::string folder = candidate->workingDirectory.value_or("");
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == folder; });
        if (group == groups.end()) {
            groups.emplace_back(folder, std::vector<const RawProcess*>{candidate});
        } else {
            group->second.push_back(candidate);
        }
    }

    std::unordered_set<std::string> claimed;
    std::vector<ClaudeSession> running;
    for (auto& [folder, processes] : groups) {
        // The environment of the group's lowest pid chooses the config directory for every process
        // in the group.
        const auto& environment = processes.front()->environment;
        auto configured = environment.find("CLAUDE_CONFIG_DIR");
        std::string configDirectory = configured != environment.end() ? configured->second : home_ + "/.claude";
        std::vector<LogFile> transcripts;
        if (!folder.empty()) transcripts = logFiles(configDirectory + "/projects/" + projectDirectoryName(folder));
        // Newest start first, so newer processes claim newer transcripts; equal start dates keep
        // pid order.
        std::stable_sort(processes.begin(), processes.end(),
                         [](const RawProcess* a, const RawProcess* b) { return a->startDate > b->startDate; });

        for (const RawProcess* process : processes) {
            const LogFile* transcript = nullptr;
            for (const LogFile& file : transcripts) {
                // The claimed set is shared across groups. A process started at t=100 skips a
                // transcript modified at 97.5, because 97.5 < 98, and accepts one modified at
                // 98.5.
                if (claimed.contains(file.path) || file.modified < process->startDate.adding(-claimSlack)) continue;
                transcript = &file;
                claimed.insert(file.path);
                break;
            }
            ClaudeSessionLog log = transcript ? read(*transcript) : ClaudeSessionLog{};

            bool busy = false;
            // A caffeinate child alone does not make the session busy.
            for (const RawProcess& descendant : context.descendants(process->pid))
                if (descendant.executableName != "caffeinate") {
                    busy = true;
                    break;
                }
            bool fresh = transcript && now.since(transcript->modified) < freshness;

            // Without a session ID from the transcript, the id becomes "pid-<pid>".
            ClaudeSession session(log.sessionID ? *log.sessionID : "pid-" + std::to_string(process->pid),
                                  runningState(log, busy, fresh));
            session.sessionID = log.sessionID;
            session.title = titleOf(log);
            // The process's own folder is preferred over the one recorded in the transcript.
            session.workingDirectory = process->workingDirectory ? process->workingDirectory : log.workingDirectory;
            session.lastActivity = transcript ? transcript->modified : process->startDate;
            session.process = process->reference();
            session.terminalPID = terminalApp(*process, context);
            if (transcript) {
                // Subagents and token counts exist only when a transcript was claimed.
                session.subagents = runningSubagents(transcript->path, now);
                session.tokens = ledger_.tokens(transcript->path);
            }
            running.push_back(std::move(session));
        }
    }

    std::vector<ClaudeSession> ended;
    // recentLogs is newest first, so the ended sessions are the newest unclaimed transcripts;
    // their id falls back to the file path.
    for (const LogFile& file : recentLogs(now)) {
        if (ended.size() >= recentLimit) break;
        if (claimed.contains(file.path)) continue;
        ClaudeSessionLog log = read(file);
        ClaudeSession session(log.sessionID ? *log.sessionID : file.path, ClaudeSession::State::ended);
        session.sessionID = log.sessionID;
        session.title = titleOf(log);
        session.workingDirectory = log.workingDirectory;
        session.lastActivity = file.modified;
        ended.push_back(std::move(session));
    }

    // Running sessions are ordered oldest start first; a session without a process would sort
    // first.
    std::stable_sort(running.begin(), running.end(), [](const ClaudeSession& a, const ClaudeSession& b) {
        Date left = a.process ? a.process->startDate : Date::distantPast();
        Date right = b.process ? b.process->startDate : Date::distantPast();
        return left < right;
    });
    std::unordered_set<std::string> runningIDs;
    for (const auto& session : running) runningIDs.insert(session.id);
    // An ended session whose id matches a running one is dropped, for instance when a second
    // transcript carries the same session ID.
    std::erase_if(ended, [&](const ClaudeSession& session) { return runningIDs.contains(session.id); });

    // Running sessions come first, then ended ones.
    running.insert(running.end(), std::make_move_iterator(ended.begin()), std::make_move_iterator(ended.end()));
    return running;
}

ClaudeSessionLog ClaudeSessionScanner::read(const LogFile& file) {
    auto cached = parsed_.find(file.path);
    // A cached log is reused only while the path, modification date and size all match the
    // listing.
    if (cached != parsed_.end() && cached->second.file == file) return cached->second.log;

    ClaudeSessionLog log = ClaudeSessionLog::parseTail(tail(file.path, tailBytes));
    if (cached != parsed_.end()) {
        // A title or prompt whose record has scrolled out of the tail survives.
        if (!log.title) log.title = cached->second.log.title;
        if (!log.lastPrompt) log.lastPrompt = cached->second.log.lastPrompt;
    }
    parsed_.insert_or_assign(file.path, Parsed{file, log});

    // Pruning drops entries modified at or before a week ago by the wall clock, not the scan's
    // clock. When every entry is recent, the map stays above the limit.
    if (parsed_.size() > parseCacheLimit) {
        Date oldest = Date::now().adding(-recentWindow);
        std::erase_if(parsed_, [&](const auto& entry) { return !(entry.second.file.modified > oldest); });
    }
    return log;
}

std::vector<ClaudeSessionScanner::LogFile> ClaudeSessionScanner::recentLogs(Date now) {
    // The listing is reused until it expires, recentIndexLifetime seconds after the scan that
    // built it.
    if (recentIndex_ && recentIndex_->expires > now) return recentIndex_->files;

    // Always lists the projects under home's ".claude", whatever CLAUDE_CONFIG_DIR a running group
    // uses.
    const std::string projects = home_ + "/.claude/projects";
    std::vector<LogFile> files;
    for (const std::string& name : entryNames(projects)) {
        for (LogFile& file : logFiles(projects + "/" + name))
            if (now.since(file.modified) < recentWindow) files.push_back(std::move(file));
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const LogFile& a, const LogFile& b) { return a.modified > b.modified; });
    // Only the newest recentIndexSize transcripts from the past week are kept.
    if (files.size() > recentIndexSize) files.resize(recentIndexSize);
    recentIndex_ = RecentIndex{files, now.adding(recentIndexLifetime)};
    return files;
}

} // namespace ruvo
