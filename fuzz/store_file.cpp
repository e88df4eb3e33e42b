// The store file of pins, groups and history. A file that reads is kept as it is and saves back to
// what was read; a file that does not read is kept aside, byte for byte, and never written over.

#include "FuzzSupport.h"
#include "Persistence/Store.h"
#include "Support/TemporaryFolder.h"

#include <filesystem>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(fuzz::text(data, size));

    auto decoded = Store::decode(bytes);
    if (decoded) {
        auto again = Store::decode(Store::encode(*decoded));
        fuzz::require(again.has_value(), "a saved store reads back");
        fuzz::require(*again == *decoded, "a saved store reads back the same");
    }

    testing::TemporaryFolder folder("ruvo-fuzz");
    std::string path = folder.write("Ruvo/data.json", bytes);
    Store store(path);
    if (decoded) {
        fuzz::require(store.data() == *decoded, "the store holds what its file says");
        fuzz::require(testing::readFile(path) == bytes, "reading leaves the file as it was");
    } else {
        fuzz::require(store.data() == StoredData(), "an unreadable file gives an empty store");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "Ruvo"))
            names.push_back(entry.path().filename().string());
        fuzz::require(names.size() == 1 && names[0].starts_with("data.json.unreadable-"),
                      "an unreadable file is moved aside");
        fuzz::require(testing::readFile(folder / ("Ruvo/" + names[0])) == bytes, "the file aside is unchanged");
    }

    // A change is saved in full and reads back.
    store.update([](StoredData& stored) { stored.dismissedSuggestions.insert("fuzz"); });
    auto saved = Store::decode(testing::readFile(path));
    fuzz::require(saved.has_value() && *saved == store.data(), "a saved change reads back");
    return 0;
}
