#pragma once

#include "Support/TemporaryFolder.h"

#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <string>
#include <utility>

namespace ruvo::testing {

// Gives the programs a test starts a home of their own in `folder`: HOME is the folder, the XDG data,
// configuration, state and cache folders lie inside it, and so does a private runtime folder, which
// is returned.
inline std::string usePrivateHome(QProcessEnvironment& environment, const TemporaryFolder& folder) {
    for (auto [name, relative] : {std::pair{"HOME", ""},
                                  {"XDG_DATA_HOME", "data"},
                                  {"XDG_CONFIG_HOME", "config"},
                                  {"XDG_STATE_HOME", "state"},
                                  {"XDG_CACHE_HOME", "cache"}})
        environment.insert(name, QString::fromStdString(folder / relative));
    std::string runtime = folder.makeFolder("runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    return runtime;
}

} // namespace ruvo::testing
