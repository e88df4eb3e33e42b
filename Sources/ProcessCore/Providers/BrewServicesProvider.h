#pragma once

#include "Base/Date.h"
#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Model/ProcessProvider.h"
#include "ProcessCore/Providers/BrewService.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ruvo {

// The user's Homebrew formula services as items of the category "database", running or not,
// started and stopped with `brew services`. A service is registered when `brew services` set it up
// for the user: a launch agent's property list, or on Linux the systemd user unit it writes.
class BrewServicesProvider : public ProcessProvider {
public:
    struct Options {
        // `brew` still running after this is ended, and the start or stop fails.
        std::chrono::milliseconds brewTimeLimit{60000};
        // The clock of the 60-second service index; the wall clock when empty.
        std::function<Date()> now;
    };

    // How long a reading of Homebrew's folders is used before it is read again.
    static constexpr double indexLifetime = 60;

    // The prefix is the first of `prefixCandidates()` that holds an executable "bin/brew".
    explicit BrewServicesProvider(std::string home);
    BrewServicesProvider(std::string home, std::optional<std::string> prefix);
    BrewServicesProvider(std::string home, std::optional<std::string> prefix, Options options);

    // "/opt/homebrew", "/usr/local", "/home/linuxbrew/.linuxbrew".
    static const std::vector<std::string>& prefixCandidates();
    // The first candidate whose "bin/brew" is an executable file.
    static std::optional<std::string> findPrefix(const std::vector<std::string>& candidates);

    ProcessCategory category() const override { return ProcessCategory::database; }
    std::string typeName() const override { return "BrewServicesProvider"; }
    // Never throws.
    std::vector<DetectedItem> detect(const DetectionContext& context) override;
    // `brew services start` of the item's handle; without a handle missingLaunchSpec, without
    // Homebrew unsupported, a failing brew launchFailed; std::system_error when brew cannot run.
    void start(const DetectedItem& item) override;
    // `brew services stop`; a forced stop then kills the item's processes at once.
    void stop(const DetectedItem& item, bool force) override;

    const std::optional<std::string>& prefix() const { return prefix_; }

    // One item per service that runs or is registered, in the services' order.
    static std::vector<DetectedItem> items(const std::vector<BrewService>& services, const DetectionContext& context);
    // One service per formula, ordered by formula: a registered one first, then a "sh.brew." label,
    // then the one found first.
    static std::vector<BrewService> deduplicated(const std::vector<BrewService>& services);

private:
    struct Index {
        std::vector<BrewService> services;
        Date expires;
    };

    std::vector<BrewService> services();
    std::vector<BrewService> readServices();
    // Logs a skipped service file, once per path for the provider's life: the index reads it every minute.
    void logSkipped(const std::string& path, const std::string& reason);
    void brew(const std::vector<std::string>& words) const;
    Date now() const;

    const std::string home_;
    const std::optional<std::string> prefix_;
    const Options options_;

    // Guards the index and the refused paths; never held while folders are read or brew runs.
    mutable std::mutex mutex_;
    std::optional<Index> index_;
    std::set<std::string> refused_;
};

} // namespace ruvo
