#pragma once

#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Model/ProcessProvider.h"
#include "ProcessCore/Model/RawProcess.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruvo {

// Database, cache, queue, search and storage servers, recognised by their executable's name.
class DatabaseProvider : public ProcessProvider {
public:
    const LocalProcessControl& control() const { return control_; }
    explicit DatabaseProvider(LocalProcessControl control);

    // Executable name to display name, in a fixed order. Names compare exactly, case included.
    static const std::vector<std::pair<std::string, std::string>>& knownServers();
    // The display name of a known server executable; absent for any other name.
    static std::optional<std::string> knownServerName(std::string_view executableName);
    // The display name of a server process; absent for any other process.
    static std::optional<std::string> displayName(const RawProcess& process);
    // One item per server, rooted at its topmost process of the same executable; ascending root pid.
    static std::vector<DetectedItem> items(const DetectionContext& context);

    ProcessCategory category() const override;
    std::string typeName() const override { return "DatabaseProvider"; }
    std::vector<DetectedItem> detect(const DetectionContext& context) override;
    // Through the control; the provider keeps no state, so nothing waits on it.
    void start(const DetectedItem& item) override;
    void stop(const DetectedItem& item, bool force) override;

private:
    const LocalProcessControl control_;
};

} // namespace ruvo
