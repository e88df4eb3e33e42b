#include "ProcessCore/Control/ProcessTerminator.h"

#include "Platform/Preferences.h"
#include "ProcessCore/System/LibProc.h"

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

// Keeps counting while the computer sleeps, so a stop begun before a sleep ends on time after it.
double continuousSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void sleepOrThrow(double seconds, std::stop_token stop) {
    if (stop.stop_requested()) throw ProcessTerminator::Cancelled();
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, std::chrono::duration<double>(seconds), [] { return false; });
    if (stop.stop_requested()) throw ProcessTerminator::Cancelled();
}

std::vector<ProcessReference> alive(const std::vector<ProcessReference>& references) {
    std::vector<ProcessReference> out;
    for (const auto& reference : references)
        if (ProcessTerminator::isAlive(reference)) out.push_back(reference);
    return out;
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
    return std::fabs(info->startDate.since(reference.startDate)) < 0.001;
}

ProcessTerminator::Outcome ProcessTerminator::terminate(const DetectedItem& item, std::stop_token stop) const {
    std::vector<ProcessReference> targets = alive(item.members);
    if (targets.empty()) return Outcome::exited;

    const double grace = effectiveGracePeriod();
    if (grace > 0) {
        send(SIGTERM, targets, item.processGroupID);
        if (waitForExit(targets, grace, stop)) return Outcome::exited;
    }
    std::vector<ProcessReference> survivors = alive(targets);
    if (survivors.empty()) return Outcome::exited;
    send(SIGKILL, survivors, item.processGroupID);
    waitForExit(survivors, killWait, stop);
    return Outcome::killed;
}

void ProcessTerminator::send(int signal, const std::vector<ProcessReference>& targets, std::optional<int32_t> group) {
    // The whole group only when it is not ours and one of the identified targets is still in it:
    // a group whose members all left may already belong to someone else.
    if (group && *group >= 2 && *group != ::getpgrp() && !targets.empty()) {
        for (const auto& target : targets) {
            if (::getpgid(target.pid) == *group) {
                ::kill(-*group, signal);
                break;
            }
        }
    }
    for (const auto& target : targets) ::kill(target.pid, signal);
}

bool ProcessTerminator::waitForExit(const std::vector<ProcessReference>& targets, double timeout,
                                    std::stop_token stop) {
    const double deadline = continuousSeconds() + timeout;
    for (;;) {
        bool anyAlive = false;
        for (const auto& target : targets) {
            if (isAlive(target)) {
                anyAlive = true;
                break;
            }
        }
        if (!anyAlive) return true;
        if (continuousSeconds() >= deadline) return false;
        sleepOrThrow(pollInterval, stop);
    }
}

} // namespace ruvo
