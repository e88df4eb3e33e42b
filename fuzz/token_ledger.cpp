// The token ledger's incremental reading of transcripts. The input is the transcript's growth:
// pieces split at the bytes FF FE; every piece after the first starts with what happens to the
// file: "W" rewrites it in place, "R" replaces it by a new file, anything else appends the rest.
// When the file only grew, reading it pass by pass must count what one reading of the end counts.

#include "FuzzSupport.h"
#include "ProcessCore/Claude/ClaudeTokenLedger.h"
#include "Support/TemporaryFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

using namespace ruvo;

namespace {

// Midday of a fixed day, far from any midnight in UTC, so the day keys never depend on the run.
constexpr double start = 1768478400;

void setModified(const std::string& path, double seconds) {
    timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool zoned = setenv("TZ", "UTC", 1) == 0;
    (void)zoned;

    testing::TemporaryFolder folder("ruvo-fuzz");
    std::string transcript = folder / "projects/-home-ana-shop/session.jsonl";
    auto pieces = fuzz::split(fuzz::text(data, size), "\xff\xfe");

    ClaudeTokenLedger ledger(folder.path(), 0);
    std::string contents(pieces.front());
    testing::writeFile(transcript, contents);
    bool onlyGrew = true;
    double now = start;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            std::string_view piece = pieces[i];
            char operation = piece.empty() ? '+' : piece.front();
            if (!piece.empty()) piece.remove_prefix(1);
            if (operation == 'W') {
                contents = piece;
                testing::writeFile(transcript, contents);
                onlyGrew = false;
            } else if (operation == 'R') {
                contents = piece;
                std::string replacement = folder.write("replacement.jsonl", contents);
                std::rename(replacement.c_str(), transcript.c_str());
                onlyGrew = false;
            } else {
                contents += piece;
                testing::appendFile(transcript, std::string(piece));
            }
        }
        now = start + static_cast<double>(i);
        setModified(transcript, now);
        ledger.update(Date{now});
    }
    int64_t counted = ledger.tokens(transcript);

    if (onlyGrew) {
        ClaudeTokenLedger once(folder.path(), 0);
        once.update(Date{now});
        fuzz::require(once.tokens(transcript) == counted, "passes count what one reading counts");
        fuzz::require(once.totals() == ledger.totals(), "passes total what one reading totals");
    }
    return 0;
}
