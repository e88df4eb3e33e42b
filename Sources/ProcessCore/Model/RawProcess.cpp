#include "ProcessCore/Model/RawProcess.h"

#include "ProcessCore/Model/PathTail.h"

namespace ruvo {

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
    std::hash<std::string> text;
    size_t seed = std::hash<int32_t>{}(p.pid);
    auto mix = [&seed](size_t value) { seed = seed * 31 + value; };
    mix(std::hash<int32_t>{}(p.parentPID));
    mix(std::hash<int32_t>{}(p.processGroupID));
    mix(text(p.executablePath));
    for (const auto& argument : p.arguments) mix(text(argument));
    for (const auto& [key, value] : p.environment) mix(text(key) * 7 + text(value));
    mix(p.workingDirectory ? text(*p.workingDirectory) : 0);
    mix(std::hash<double>{}(p.startDate.secondsSince1970));
    for (uint16_t port : p.listeningPorts) mix(port);
    return seed;
}
