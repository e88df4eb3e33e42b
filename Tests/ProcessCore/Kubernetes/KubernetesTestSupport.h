#pragma once

#include "ProcessCore/Model/ProcessProvider.h"
#include "ProcessCore/Providers/ProviderTestSupport.h"
#include "Support/Files.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace ruvo::testing {

// A temporary home whose login-shell profiles put its "bin" folder first on the search path, so
// fake cluster tools written there are what a login shell finds.
class ToolHome : public TemporaryFolder {
public:
    ToolHome() : TemporaryFolder("ruvo-kube") {
        environment_.set("HOME", path());
        const std::string profile = "PATH=" + bin() + ":\"$PATH\"; export PATH\n";
        for (const char* name : {".profile", ".bash_profile", ".zprofile"}) write(name, profile);
        makeFolder("bin");
    }

    std::string bin() const { return *this / "bin"; }

    // An executable shell script named `name` in the bin folder.
    std::string writeTool(const std::string& name, const std::string& body) const {
        std::string file = write("bin/" + name, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    }

private:
    ScopedEnvironment environment_;
};

} // namespace ruvo::testing
