// The last bytes of a Claude Code transcript, and the project folder name made from the working
// directory it names.

#include "Base/Utf8.h"
#include "FuzzSupport.h"
#include "ProcessCore/Claude/ClaudeSessionLog.h"
#include "ProcessCore/Claude/ClaudeSessionScanner.h"

using namespace ruvo;

namespace {

void requireUtf8(const std::optional<std::string>& text) {
    if (text) fuzz::require(Utf8::isValid(*text), "texts from a transcript are UTF-8");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::text(data, size);

    ClaudeSessionLog log = ClaudeSessionLog::parseTail(bytes);
    requireUtf8(log.sessionID);
    requireUtf8(log.title);
    requireUtf8(log.lastPrompt);
    requireUtf8(log.workingDirectory);
    if (log.lastTurn) (void)toString(*log.lastTurn);

    // Line by line it reads the same, once the bytes are UTF-8.
    std::string text = Utf8::repaired(bytes);
    fuzz::require(ClaudeSessionLog::parseLines(fuzz::split(text, "\n")) == log, "lines read like the tail");

    std::string folder = ClaudeSessionScanner::projectDirectoryName(bytes);
    fuzz::require(folder.find('/') == std::string::npos, "a project folder name is one name");
    if (log.workingDirectory) (void)ClaudeSessionScanner::projectDirectoryName(*log.workingDirectory);
    return 0;
}
