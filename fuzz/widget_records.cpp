// The snapshot and the heartbeat that the application leaves for the widget.

#include "FuzzSupport.h"
#include "SharedState/SharedStore.h"
#include "SharedState/WidgetJson.h"
#include "Support/TemporaryFolder.h"

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(fuzz::text(data, size));

    std::optional<WidgetSnapshot> decoded;
    try {
        decoded = WidgetJson::decode<WidgetSnapshot>(bytes);
    } catch (const WidgetJson::DecodingError&) {}
    if (decoded) {
        // Every date that was read is finite, so the snapshot writes again and reads back the same.
        auto again = WidgetJson::decode<WidgetSnapshot>(WidgetJson::dump(*decoded));
        fuzz::require(again == *decoded, "a snapshot written again reads back the same");
        (void)decoded->hasSameContent(WidgetSnapshot::empty());
    }

    testing::TemporaryFolder folder("ruvo-fuzz");
    SharedStore store(folder.path());
    folder.write("snapshot.json", bytes);
    fuzz::require(store.readSnapshot() == (decoded ? *decoded : WidgetSnapshot::empty()),
                  "the shared snapshot reads like its text");

    folder.write("heartbeat", bytes);
    (void)store.appStatus(Date{1768478400});
    return 0;
}
