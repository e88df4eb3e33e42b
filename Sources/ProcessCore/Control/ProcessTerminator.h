#pragma once

#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/ProcessReference.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace ruvo {

class Preferences;

// Stops the processes of one item: SIGTERM, a grace period of polling, then SIGKILL for what is
// left. Every member is identified again by pid, owner and start date before each signal, so a
// reused pid is never signalled. Holds no lock: a stop waiting out its grace period blocks nobody.
class ProcessTerminator {
public:
    enum class Outcome { exited, killed };

    // Thrown out of `terminate` when the caller's stop token is triggered while it waits.
    class Cancelled : public std::exception {
    public:
        const char* what() const noexcept override { return "stop cancelled"; }
    };

    static constexpr std::string_view gracePeriodKey = "stopGracePeriod";
    static constexpr double defaultGracePeriod = 5.0;
    // Longer waits are cut to this, so no deadline arithmetic can overflow.
    static constexpr double maximumGracePeriod = 3600.0;

    // The user's grace period in seconds: the preference when it is a positive number, else 5.
    static double configuredGracePeriod(const Preferences& preferences);

    // Every stop reads the grace period from `preferences` anew, so a change in the settings holds
    // from the next stop on; a usable `gracePeriod` (zero included) is used instead. Without
    // preferences the default stands in for them.
    explicit ProcessTerminator(std::shared_ptr<const Preferences> preferences,
                               std::optional<double> gracePeriod = std::nullopt)
        : preferences_(std::move(preferences)), gracePeriod_(gracePeriod) {}
    // A fixed grace period; zero means SIGKILL at once.
    explicit ProcessTerminator(double gracePeriod) : gracePeriod_(gracePeriod) {}
    // The fixed grace period that replaces the preference, when one was given.
    std::optional<double> gracePeriodOverride() const { return gracePeriod_; }

    // The grace period the next stop will use; zero or less means SIGKILL at once.
    double effectiveGracePeriod() const;

    // Blocks until the targets are gone or the waits have run out.
    Outcome terminate(const DetectedItem& item, std::stop_token stop = {}) const;

    // Whether the reference still names the same live, non-zombie process of this user.
    static bool isAlive(const ProcessReference& reference);

private:
    // True when the whole group was signalled.
    static bool send(int signal, const std::vector<ProcessReference>& targets, std::optional<int32_t> group);
    // Also waits for every process of `group` when it is given.
    static bool waitForExit(const std::vector<ProcessReference>& targets, double timeout, std::stop_token stop,
                            std::optional<int32_t> group = std::nullopt);

    std::shared_ptr<const Preferences> preferences_;
    std::optional<double> gracePeriod_;
};

} // namespace ruvo
