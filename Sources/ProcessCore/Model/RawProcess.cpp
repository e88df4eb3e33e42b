/*
 * Builds a RawProcess with executableName derived from its path, and hashes it for unordered
 * containers. The hash covers every field except executableName, which follows from the path.
 */
#include "ProcessCore/Model/RawProcess.h"

#include "Base/HashCombine.h"
#include "ProcessCore/Model/PathTail.h"

namespace ruvo {

// executableName reads this->executablePath because the parameter of that name has already been
// moved from; the member is declared last, so it is initialised by then.
RawProcess::RawProcess(int32_t pid, int32_t parentPID, int32_t processGroupID, std::string executablePath,
                       std::vector<std::string> arguments, std::map<std::string, std::string> environment,
                       std::optional<std::string> workingDirectory, Date startDate,
                       std::vector<uint16_t> listeningPorts)
    : pid(pid), parentPID(parentPID), processGroupID(processGroupID), executablePath(std::move(executablePath)),
      arguments(std::move(arguments)), environment(std::move(environment)),
      workingDirectory(std::move(workingDirectory)), startDate(startDate), listeningPorts(std::move(listeningPorts)),
      executableName(pathTail(this->executablePath)) {}

} // namespace ruvo

size_t std::hash<ruvo::RawProcess>::operator()(const ruvo::RawProcess& p) const noexcept {
    size_t seed = ruvo::hashValues(p.pid, p.parentPID, p.processGroupID, p.executablePath, p.workingDirectory,
                                   p.startDate.secondsSince1970);
    ruvo::hashCombineRange(seed, p.arguments);
    // Each environment pair is hashed as a unit; std::map iterates in key order, so equal maps
    // hash alike.
    for (const auto& [key, value] : p.environment) ruvo::hashCombine(seed, ruvo::hashValues(key, value));
    ruvo::hashCombineRange(seed, p.listeningPorts);
    return seed;
}
