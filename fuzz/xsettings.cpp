// The desktop's XSETTINGS property, read from any bytes. What is read is what a manager would write back.

#include "WindowSystem/XSettings.h"
#include "FuzzSupport.h"
#include "Support/XSettingsBytes.h"

#include <span>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = std::as_bytes(std::span(data, size));
    auto settings = XSettings::parse(bytes);
    if (!settings) return 0;
    // Each setting takes at least twelve bytes after the twelve of the header.
    fuzz::require(settings->values.size() <= (size - 12) / 12, "no more settings than the bytes hold");
    bool bigEndian = data[0] == 1;
    std::string written = testing::xsettingsBytes(*settings, bigEndian);
    auto again = XSettings::parse(std::as_bytes(std::span(written.data(), written.size())));
    fuzz::require(again == settings, "the settings read back as they were written");
    return 0;
}
