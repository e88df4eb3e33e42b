// The meta files of a session's subagents, read where Claude Code writes them.

#include "FuzzSupport.h"
#include "ProcessCore/Claude/ClaudeSessionScanner.h"
#include "Support/TemporaryFolder.h"

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing::TemporaryFolder folder("ruvo-fuzz");
    std::string transcript = folder.write("session.jsonl", "");
    // Two agents: one meta file as given, one as given after a line break, each with a live transcript.
    std::string_view bytes = fuzz::text(data, size);
    folder.write("session/subagents/agent-a.meta.json", std::string(bytes));
    folder.write("session/subagents/agent-a.jsonl", "");
    folder.write("session/subagents/agent-b.meta.json", std::string(bytes.substr(std::min(bytes.find('\n'), size))));
    folder.write("session/subagents/agent-b.jsonl", "");

    for (const ClaudeSubagent& agent : ClaudeSessionScanner::runningSubagents(transcript, Date::now())) {
        fuzz::require(agent.id == "agent-a" || agent.id == "agent-b", "an agent is named after its files");
        (void)std::hash<ClaudeSubagent>{}(agent);
    }
    return 0;
}
