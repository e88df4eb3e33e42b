/*
 * Declares the record a process scan produces, with a pid-and-start-date reference, equality over
 * all fields and a std::hash specialisation.
 */
#pragma once

#include "Base/Date.h"
#include "ProcessCore/Model/ProcessReference.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// One process of the current user as a scan saw it.
struct RawProcess {
    int32_t pid = 0;
    int32_t parentPID = 0;
    int32_t processGroupID = 0;
    std::string executablePath;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment; // retained keys only
    std::optional<std::string> workingDirectory;
    Date startDate;
    std::vector<uint16_t> listeningPorts; // ascending, no duplicates
    // Set by the full constructor; the default constructor leaves it empty, and it is not
    // recomputed when executablePath is assigned later.
    std::string executableName;           // always pathTail(executablePath)

    RawProcess() = default;
    RawProcess(int32_t pid, int32_t parentPID, int32_t processGroupID, std::string executablePath,
               std::vector<std::string> arguments, std::map<std::string, std::string> environment,
               std::optional<std::string> workingDirectory, Date startDate, std::vector<uint16_t> listeningPorts);

    // Only the pid, so two processes that reuse a pid share this id; reference() tells them apart.
    int32_t id() const { return pid; }
    ProcessReference reference() const { return ProcessReference{pid, startDate}; }

    bool operator==(const RawProcess&) const = default;
};

} // namespace ruvo

template <>
struct std::hash<ruvo::RawProcess> {
    size_t operator()(const ruvo::RawProcess& process) const noexcept;
};
