/*
 * Checks that XSettings::parse reads back exactly what the test helper xsettingsBytes writes, in
 * either byte order, and that integer() picks out integer values by name. It then feeds the parser
 * every truncation of a good property, plus copies with one field overwritten, and expects nothing
 * back each time. A last test covers trailing bytes and a name that appears twice.
 */
#include "WindowSystem/XSettings.h"

#include "Support/XSettingsBytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>

namespace ruvo {
namespace {

using testing::xsettingsBytes;

// Views the string's bytes as std::byte, so tests can pass cut or patched copies as they are.
std::optional<XSettings> parse(const std::string& bytes) {
    return XSettings::parse(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// Covers each kind of value: zero and negative integers, an empty and a non-empty text, a colour,
// and a name with non-ASCII letters and a space.
XSettings desktop() {
    XSettings settings;
    settings.serial = 7;
    settings.values = {{"Gtk/EnableAnimations", 0},
                       {"Net/ThemeName", std::string("Adwaita-dark")},
                       {"Gtk/CursorThemeSize", -24},
                       {"Net/IconThemeName", std::string("")},
                       {"Gtk/Colour", XSettings::Colour{0x1234, 0x5678, 0x9abc, 0xffff}},
                       {"Xft/ÄÖ odd name", std::string("abc")}};
    return settings;
}

TEST(XSettings, ReadsWhatAManagerWritesInEitherByteOrder) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MSBFirst" : "LSBFirst");
        EXPECT_EQ(parse(xsettingsBytes(desktop(), bigEndian)), desktop());
        // Settings with no values must round-trip as well.
        EXPECT_EQ(parse(xsettingsBytes(XSettings{}, bigEndian)), XSettings{});
    }
    XSettings settings = *parse(xsettingsBytes(desktop()));
    EXPECT_EQ(settings.integer("Gtk/EnableAnimations"), 0);
    EXPECT_EQ(settings.integer("Gtk/CursorThemeSize"), -24);
    // integer() gives nothing both for a setting that holds text and for a name that is absent.
    EXPECT_EQ(settings.integer("Net/ThemeName"), std::nullopt);
    EXPECT_EQ(settings.integer("Gtk/Missing"), std::nullopt);
}

TEST(XSettings, BadBytesReadAsNothingAndNeverPastTheirEnd) {
    const std::string good = xsettingsBytes(desktop());
    // Every cut of a good property is too short for what it announces.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_EQ(parse(good.substr(0, length)), std::nullopt) << length;

    // Overwrites bytes in place without changing the length, so only the one field changes.
    auto with = [&](std::size_t at, std::string bytes) {
        std::string changed = good;
        changed.replace(at, bytes.size(), bytes);
        return changed;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"an unknown byte order", with(0, "\x02")},
        {"an unknown kind of value", with(12, "\x03")},
        {"more settings than bytes", with(8, "\xff\xff\xff\xff")},
        {"a name longer than the bytes", with(14, "\xff\xff")},
        {"a text longer than the bytes",
         xsettingsBytes(XSettings{1, {{"a", std::string("b")}}}).replace(24, 4, "\xff\xff\xff\xff")},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.bytes), std::nullopt) << c.what;
}

TEST(XSettings, BytesAfterTheSettingsAreIgnoredAndALaterNameWins) {
    XSettings one{3, {{"Gtk/EnableAnimations", 1}}};
    // Nine stray bytes after the last setting change nothing.
    EXPECT_EQ(parse(xsettingsBytes(one) + std::string(9, '\xee')), one);

    // Two settings of one name: the count says two, the second replaces the first.
    std::string twice = xsettingsBytes(XSettings{3, {{"Gtk/EnableAnimations", 0}}});
    // Offset 12 is the one the "unknown kind of value" case patches, so this keeps the second
    // property's setting and drops its header.
    std::string second = xsettingsBytes(XSettings{3, {{"Gtk/EnableAnimations", 1}}}).substr(12);
    // Offset 8 is the one the "more settings than bytes" case patches; raising it makes the parser
    // read the appended setting too.
    twice[8] = 2;
    EXPECT_EQ(parse(twice + second), one);
}

} // namespace
} // namespace ruvo
