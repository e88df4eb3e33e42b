// The /proc texts the scanner and the sampler read: stat, status, net/tcp and tcp6, descriptor links.

#include "FuzzSupport.h"
#include "ProcessCore/System/ProcFS.h"

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::text(data, size);

    // The pointer comparison requires the command to be a view into the input text itself, lying
    // within its bytes, not a copy held elsewhere.
    if (auto stat = ProcFS::parseStat(text)) {
        const char* begin = text.data();
        fuzz::require(stat->command.data() >= begin && stat->command.data() + stat->command.size() <= begin + size,
                      "the command name lies inside the text");
        (void)stat->isZombie();
        (void)ProcFS::isKernelThread(*stat);
    }

    (void)ProcFS::parseStatus(text);

    // Rows are added into a map the caller owns; no entry may have a zero inode or a zero port.
    ProcFS::ListenerMap listeners;
    ProcFS::addListeningRows(text, listeners);
    for (const auto& [inode, port] : listeners)
        fuzz::require(inode != 0 && port != 0, "listening rows have an inode and a port");

    (void)ProcFS::parseSocketLink(text);
    (void)ProcFS::withoutDeletedMark(std::string(text));
    // The status, socket-link and deleted-mark readers are only run on the bytes, so that a crash
    // in them is found.
    return 0;
}
