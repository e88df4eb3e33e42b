#pragma once

#include "ProcessCore/Classification/FileReading.h"
#include "ProcessCore/Classification/ProjectLocator.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Model/ProcessProvider.h"
#include "ProcessCore/Model/RawProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::testing {

inline const std::string home = "/home/dev";

// A hand-made process record; the group is the pid unless given.
struct Proc {
    int32_t pid = 0;
    int32_t parent = 1;
    std::string exe = {};
    std::vector<std::string> args = {};
    std::optional<std::string> cwd = std::nullopt;
    std::vector<uint16_t> ports = {};
    std::map<std::string, std::string> env = {};
    int32_t group = 0;
};

inline RawProcess make(const Proc& p) {
    return RawProcess(p.pid, p.parent, p.group == 0 ? p.pid : p.group, p.exe, p.args, p.env, p.cwd,
                      Date{1000.0 + p.pid}, p.ports);
}

inline DetectionContext contextOf(const std::vector<Proc>& table, const std::vector<int32_t>& claimed = {},
                                  int32_t ownGroup = 99999) {
    std::vector<RawProcess> processes;
    for (const auto& p : table) processes.push_back(make(p));
    return DetectionContext(processes, home, ownGroup).claimingPids(claimed);
}

// One row of a table on which processes seed an item: a process running `exe`, started by one
// running `parentExe`.
struct SeedCase {
    const char* name;
    std::string parentExe;
    std::string exe;
    std::vector<std::string> args;
    std::vector<uint16_t> ports;
    bool expected;
};

// The parent (pid 100) and the process (pid 200, working in `cwd`) of a seed case.
inline DetectionContext seedContext(const SeedCase& c, const std::string& cwd) {
    return contextOf({
        {.pid = 100, .exe = c.parentExe, .args = {c.parentExe}},
        {.pid = 200, .parent = 100, .exe = c.exe, .args = c.args, .cwd = cwd, .ports = c.ports},
    });
}

// Files held in memory, keyed by full path.
class MemoryFiles : public FileReading {
public:
    explicit MemoryFiles(std::map<std::string, std::string> files) : files_(std::move(files)) {}
    std::optional<std::string> contents(const std::string& path) const override {
        auto it = files_.find(path);
        if (it == files_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::string> files_;
};

inline ProjectLocator locatorWith(std::map<std::string, std::string> files) {
    return ProjectLocator(home, std::make_shared<MemoryFiles>(std::move(files)), 30.0);
}

inline std::vector<int32_t> pidsOf(const std::vector<ProcessReference>& references) {
    std::vector<int32_t> pids;
    for (const auto& reference : references) pids.push_back(reference.pid);
    return pids;
}

template <typename Items>
std::vector<int32_t> rootsOf(const Items& items) {
    std::vector<int32_t> pids;
    for (const auto& item : items) pids.push_back(item.root ? item.root->pid : -1);
    return pids;
}

// The ProviderError the action throws; a failure of the test when it throws none.
inline ProviderError providerErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProviderError& error) {
        return error;
    }
    ADD_FAILURE() << "no ProviderError";
    return ProviderError::unsupported();
}

} // namespace ruvo::testing
