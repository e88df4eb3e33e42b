#include "ProcessCore/Control/ProcessTerminator.h"

#include "Base/ContinuousClock.h"
#include "Platform/Preferences.h"
#include "ProcessCore/System/LibProc.h"
#include "ProcessCore/System/ProcFS.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <mutex>
#include <string>
#include <unistd.h>

namespace ruvo {
namespace {

// Beyond any wish a user could have; such a value is a corrupted setting, not a choice.
constexpr double absurdGracePeriod = 1e9;
constexpr double pollInterval = 0.1;
constexpr double killWait = 1.0;

// A finite, bounded grace period, or absent when the value cannot be one.
std::optional<double> usableGracePeriod(double seconds) {
    if (!std::isfinite(seconds) || seconds > absurdGracePeriod) return std::nullopt;
    return std::min(seconds, ProcessTerminator::maximumGracePeriod);
}

void sleepOrThrow(double seconds, std::stop_token stop) {
    if (!ContinuousClock::sleep(std::chrono::duration<double>(seconds), stop)) throw ProcessTerminator::Cancelled();
}

std::vector<ProcessReference> alive(const std::vector<ProcessReference>& references) {
    std::vector<ProcessReference> out;
    for (const auto& reference : references)
        if (ProcessTerminator::isAlive(reference)) out.push_back(reference);
    return out;
}

// The live processes of this user in `group`, apart from this program. Only asked about a group
// that was signalled while one of the item's identified processes was in it.
std::vector<ProcessReference> groupProcesses(int32_t group) {
    // Quick answer for the common case: the group is empty (zombies still count here).
    if (::kill(-group, 0) != 0 && errno == ESRCH) return {};
    std::vector<int32_t> pids;
    if (!ProcFS::listPIDs(pids)) return {};
    std::vector<ProcessReference> found;
    const uid_t uid = ::getuid();
    const pid_t self = ::getpid();
    char text[2048];
    for (int32_t pid : pids) {
        if (pid < 2 || pid == self) continue;
        auto stat = ProcFS::userProcessStat(pid, uid, text, sizeof text);
        if (!stat || stat->isZombie() || stat->processGroupID != group) continue;
        found.push_back(ProcessReference{pid, Date{ProcFS::startDate(stat->startTicks)}});
    }
    return found;
}

} // namespace

double ProcessTerminator::configuredGracePeriod(const Preferences& preferences) {
    auto stored = preferences.number(std::string(gracePeriodKey));
    if (!stored) return defaultGracePeriod;
    auto usable = usableGracePeriod(*stored);
    if (!usable || *usable <= 0) return defaultGracePeriod;
    return *usable;
}

double ProcessTerminator::effectiveGracePeriod() const {
    if (gracePeriod_) {
        if (auto usable = usableGracePeriod(*gracePeriod_)) return *usable;
    }
    return preferences_ ? configuredGracePeriod(*preferences_) : defaultGracePeriod;
}

bool ProcessTerminator::isAlive(const ProcessReference& reference) {
    if (reference.pid < 2 || reference.pid == ::getpid()) return false;
    auto info = LibProc::bsdInfo(reference.pid);
    if (!info || info->uid != ::getuid() || info->isZombie) return false;
    return reference.startedAt(info->startDate);
}

ProcessTerminator::Outcome ProcessTerminator::terminate(const DetectedItem& item, std::stop_token stop) const {
    std::vector<ProcessReference> targets = alive(item.members);
    if (targets.empty()) return Outcome::exited;

    const double grace = effectiveGracePeriod();
    // A group that got SIGTERM is the item's own: what is left of it is stopped like a member.
    std::optional<int32_t> signalledGroup;
    if (grace > 0) {
        if (send(SIGTERM, targets, item.processGroupID)) signalledGroup = item.processGroupID;
        if (waitForExit(targets, grace, stop, signalledGroup)) return Outcome::exited;
    }
    std::vector<ProcessReference> survivors = alive(targets);
    if (signalledGroup)
        for (const auto& process : groupProcesses(*signalledGroup))
            if (std::find(survivors.begin(), survivors.end(), process) == survivors.end()) survivors.push_back(process);
    if (survivors.empty()) return Outcome::exited;
    send(SIGKILL, survivors, item.processGroupID);
    waitForExit(survivors, killWait, stop);
    return Outcome::killed;
}

bool ProcessTerminator::send(int signal, const std::vector<ProcessReference>& targets, std::optional<int32_t> group) {
    // The whole group only when it is not ours and one of the identified targets is still in it:
    // a group whose members all left may already belong to someone else.
    bool groupSignalled = false;
    if (group && *group >= 2 && *group != ::getpgrp() && !targets.empty()) {
        for (const auto& target : targets) {
            if (::getpgid(target.pid) == *group) {
                ::kill(-*group, signal);
                groupSignalled = true;
                break;
            }
        }
    }
    for (const auto& target : targets) ::kill(target.pid, signal);
    return groupSignalled;
}

bool ProcessTerminator::waitForExit(const std::vector<ProcessReference>& targets, double timeout, std::stop_token stop,
                                    std::optional<int32_t> group) {
    const double deadline = ContinuousClock::seconds() + timeout;
    for (;;) {
        bool anyAlive = false;
        for (const auto& target : targets) {
            if (isAlive(target)) {
                anyAlive = true;
                break;
            }
        }
        if (!anyAlive && group) anyAlive = !groupProcesses(*group).empty();
        if (!anyAlive) return true;
        if (ContinuousClock::seconds() >= deadline) return false;
        sleepOrThrow(pollInterval, stop);
    }
}

} // namespace ruvo
