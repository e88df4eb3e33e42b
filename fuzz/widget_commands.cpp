// The commands the widget leaves for the application, one file each, and the record of pending ones.

#include "FuzzSupport.h"
#include "SharedState/SharedStore.h"
#include "SharedState/WidgetJson.h"
#include "Support/TemporaryFolder.h"

#include <filesystem>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(fuzz::text(data, size));

    std::optional<WidgetCommand> decoded;
    try {
        decoded = WidgetJson::decode<WidgetCommand>(bytes);
    } catch (const WidgetJson::DecodingError&) {}
    if (decoded) {
        auto again = WidgetJson::decode<WidgetCommand>(WidgetJson::dump(*decoded));
        fuzz::require(again == *decoded, "a command written again reads back the same");
    }

    testing::TemporaryFolder folder("ruvo-fuzz");
    SharedStore store(folder.path());

    // A command file is taken once, whether it reads or not; one above the bound is not read.
    folder.write("commands/0E6B3D36-3C51-4D9A-9C43-D4F2B5C2A8E1.json", bytes);
    bool readable = bytes.size() <= SharedStore::maximumCommandSize;
    int removedUnread = 0;
    auto drained = store.drainCommands([&](const std::string&) { ++removedUnread; });
    fuzz::require(drained.size() == (decoded && readable ? 1u : 0u), "a command file gives its command or nothing");
    fuzz::require(removedUnread == (readable ? 0 : 1), "only a file above the bound is removed unread");
    if (decoded && readable) fuzz::require(drained.front() == *decoded, "a drained command is its file's");
    fuzz::require(std::filesystem::is_empty(folder / "commands"), "a drain empties the folder");

    // The pending record as given, then one command added to it.
    folder.write("pending.json", bytes);
    (void)store.pendingCommands(WidgetSnapshot::empty(), Date{1768478400}, 30);
    WidgetCommand added("node:fuzz", WidgetCommand::Action::stop, Uuid::random(), Date{1768478400});
    store.markPending(added);
    auto pending = store.pendingCommands(WidgetSnapshot::empty(), Date{1768478401}, 30);
    auto found = pending.find("node:fuzz");
    fuzz::require(found != pending.end() && found->second == added, "a marked command is pending");
    return 0;
}
