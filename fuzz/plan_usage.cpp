// The plan-usage endpoint's answer, and the credentials file that Claude Code keeps for the request.

#include "FuzzSupport.h"
#include "ProcessCore/Claude/ClaudePlanUsageClient.h"
#include "Support/TemporaryFolder.h"

#include <cmath>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::text(data, size);

    if (auto usage = ClaudePlanUsageClient::parseAnswer(bytes)) {
        fuzz::require(usage->fiveHour || usage->week, "an answer has a window");
        for (const auto& window : {usage->fiveHour, usage->week})
            if (window && window->resetsAt)
                fuzz::require(std::isfinite(window->resetsAt->secondsSince1970), "a reset date is a finite time");
    }

    // The same bytes as the credentials file. A host that is no host keeps the request from going
    // out, so everything up to the request is read, and nothing can succeed.
    testing::TemporaryFolder folder("ruvo-fuzz");
    folder.write(".credentials.json", std::string(bytes));
    ClaudePlanUsageClient client(ClaudePlanUsageClient::Options{"no host/", {}, 1});
    fuzz::require(!client.endpoint(), "a host that is no host gives no endpoint");
    fuzz::require(!client.fetch(folder.path()).has_value(), "no usage without a request");
    return 0;
}
