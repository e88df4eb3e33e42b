/*
 * Checks the JSON form that Store::encode writes and Store::decode reads for StoredData, and the
 * value types it holds. Helpers build a fully filled PinnedItem, a bare one with every optional
 * absent, and a sample document with a group, a history entry and dismissed ids. Most tests encode
 * that sample, edit the parsed JSON and decode it again. Together they fix round-tripping, the
 * date offset, absent values and unknown keys, key order and id case, and that one bad value
 * rejects the whole document. The last tests cover PinnedItem's display name, its rebuilt
 * DetectedItem, equality and hashing, and the defaults of a new StoredData.
 */
#include "Base/FileIO.h"
#include "Persistence/Store.h"
#include "Persistence/StoredData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <unordered_set>

namespace ruvo {
namespace {

using nlohmann::json;

// The signature behind fullItem. Its id() is the item id used as group member and history key, and
// the detected-item test reuses it.
ProcessSignature nodeSignature() { return {ProcessCategory::node, {"vite", "--port", "5173"}, "~/code/shop"}; }

// Every optional field is set, including a launch with environment and capturedPath. The
// fractional pinnedAt makes fractions part of the round trip.
PinnedItem fullItem() {
    PinnedItem item(nodeSignature(), "shop", "Loja",
                    LaunchSpec{"npm run dev",
                               "/home/u/code/shop",
                               {{"PORT", "5173"}, {"NODE_ENV", "development"}},
                               "/usr/local/bin:/usr/bin"},
                    "handle-1", "NodeProvider", Date::fromReferenceSeconds(790000000.25));
    return item;
}

// A category built from text rather than a named constant, no optionals at all, and isListed
// false, which must be written out explicitly.
PinnedItem bareItem() {
    PinnedItem item({ProcessCategory("redis"), {"redis-server"}, std::nullopt}, "redis", std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt, Date::fromReferenceSeconds(12.5));
    item.isListed = false;
    return item;
}

StoredData sampleData() {
    StoredData data;
    data.pinned = {fullItem(), bareItem()};
    // The group id is parsed from lower-case text, so the encoding tests can show it is written in
    // upper case.
    data.groups = {ItemGroup(*Uuid::parse("6b1f3c2e-9a4d-4e8b-b7c1-2d5e8f0a1b3c"), "Loja e cache",
                             {fullItem().id(), bareItem().id()})};
    data.history[fullItem().id()] =
        HistoryEntry{fullItem(), {"2026-01-12", "2026-01-13", "2026-01-15"}, Date::fromReferenceSeconds(790012345.5)};
    data.dismissedSuggestions = {"00000000000000aa", "ffffffffffffff01"};
    return data;
}

// Decodes the text or records a failure with the decode error and the text. On failure it returns
// empty data so the caller's remaining checks still run.
StoredData decodeOrFail(const std::string& text) {
    auto decoded = Store::decode(text);
    EXPECT_TRUE(decoded.has_value()) << (decoded ? "" : decoded.error().what()) << "\n" << text;
    return decoded.value_or(StoredData());
}

// Every object of the document, at every depth, in the order written.
void expectSortedKeys(const nlohmann::ordered_json& value, const std::string& where) {
    // ordered_json keeps keys in file order, so comparing each key with the one before checks the
    // writer's order. Requiring strictly less also catches a repeated key.
    if (value.is_object()) {
        std::string previous;
        bool first = true;
        for (const auto& [key, child] : value.items()) {
            if (!first) {
                EXPECT_LT(previous, key) << "at " << where;
            }
            previous = key;
            first = false;
            expectSortedKeys(child, where + "/" + key);
        }
    } else if (value.is_array()) {
        // Array elements are walked too, since objects sit inside arrays such as pinned and
        // groups.
        for (const auto& child : value) expectSortedKeys(child, where + "[]");
    }
}

TEST(StoredDataJson, WrittenDocumentsReadBackUnchanged) {
    struct Case {
        const char* name;
        StoredData data;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", StoredData()});
    cases.push_back({"full", sampleData()});
    // Edge values for dates: zero, negative, tiny, fractional, far negative and large. Each must
    // come back exactly, and lastSeen gets the negated value so the sign is tested in both fields.
    for (double seconds : {0.0, -1.5, 1e-6, 0.1, -978307200.0, 790000000.123456, 4.1e9}) {
        StoredData data;
        PinnedItem item = bareItem();
        item.pinnedAt = Date::fromReferenceSeconds(seconds);
        data.pinned = {item};
        data.history["x"] = HistoryEntry{item, {"2001-01-01"}, Date::fromReferenceSeconds(-seconds)};
        cases.push_back({"date", data});
    }
    {
        StoredData data = sampleData();
        data.version = -7;
        // The title mixes multibyte UTF-8, a quote, a backslash, a slash and a newline, all of
        // which must survive escaping. The version is negative and one group is empty.
        data.pinned[0].title = "caf\xc3\xa9 \"quoted\" \\ /path\n\xf0\x9f\x9a\x80";
        data.groups.push_back(ItemGroup(Uuid::random(), "", {}));
        cases.push_back({"text and empty group", data});
    }
    for (const auto& c : cases) {
        std::string text = Store::encode(c.data);
        StoredData read = decodeOrFail(text);
        EXPECT_EQ(read, c.data) << c.name;
        // Re-encoding the decoded data gives identical text, so the encoding of equal data does
        // not vary.
        EXPECT_EQ(Store::encode(read), text) << c.name;
    }
}

TEST(StoredDataJson, DatesAreSecondsSinceTheStartOf2001) {
    struct Case {
        Date date;
        double written;
    };
    // Date{x} is written as x minus 978307200: 978307201.5 becomes 1.5, 978307199.75 becomes
    // -0.25, and 0 becomes -978307200.
    const Case cases[] = {
        {Date{978307200.0}, 0.0},  {Date{978307201.5}, 1.5},          {Date{978307199.75}, -0.25},
        {Date{0.0}, -978307200.0}, {Date{1768307200.5}, 790000000.5},
    };
    for (const auto& c : cases) {
        StoredData data;
        PinnedItem item = bareItem();
        item.pinnedAt = c.date;
        data.pinned = {item};
        data.history["k"] = HistoryEntry{item, {}, c.date};
        json written = json::parse(Store::encode(data));
        EXPECT_EQ(written["pinned"][0]["pinnedAt"].get<double>(), c.written);
        EXPECT_EQ(written["history"]["k"]["lastSeen"].get<double>(), c.written);

        // The reverse direction: the expected number written by hand decodes to the same Date.
        json handWritten = written;
        handWritten["pinned"][0]["pinnedAt"] = c.written;
        EXPECT_EQ(decodeOrFail(handWritten.dump()).pinned[0].pinnedAt, c.date);
    }
    // A whole number, without a fraction, is the same instant.
    json document = json::parse(Store::encode(sampleData()));
    document["pinned"][0]["pinnedAt"] = 790000000;
    EXPECT_EQ(decodeOrFail(document.dump()).pinned[0].pinnedAt, Date::fromReferenceSeconds(790000000));
}

TEST(StoredDataJson, AbsentValuesAreLeftOutNeverNull) {
    StoredData data;
    data.pinned = {bareItem()};
    std::string text = Store::encode(data);
    // Absent optionals are left out as keys, so no null appears anywhere in the text.
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
    json pinned = json::parse(text)["pinned"][0];
    for (const char* key : {"customName", "launch", "handle", "providerID"}) EXPECT_FALSE(pinned.contains(key)) << key;
    EXPECT_FALSE(pinned["signature"].contains("workingDirectory"));
    // isListed is written even when false, and the full item below shows it written as true.
    EXPECT_EQ(pinned["isListed"], false);

    data.pinned = {fullItem()};
    // capturedPath can be absent inside a present launch, and then only that key is dropped.
    data.pinned[0].launch->capturedPath.reset();
    pinned = json::parse(Store::encode(data))["pinned"][0];
    EXPECT_EQ(pinned["customName"], "Loja");
    EXPECT_EQ(pinned["isListed"], true);
    EXPECT_FALSE(pinned["launch"].contains("capturedPath"));
    EXPECT_EQ(pinned["launch"]["environment"]["PORT"], "5173");
}

TEST(StoredDataJson, KeysAreSortedInEveryObject) {
    StoredData data = sampleData();
    // Upper-case, underscore and lower-case names show the order is by byte value: "A", "PATH",
    // "_x", "b".
    data.pinned[0].launch->environment = {{"b", "1"}, {"PATH", "/bin"}, {"A", "2"}, {"_x", "3"}};
    // Extra history keys give the history map several keys, so its order is checked as well.
    data.history["zz"] = data.history.begin()->second;
    data.history["0a"] = data.history.begin()->second;
    std::string text = Store::encode(data);
    nlohmann::ordered_json inFileOrder = nlohmann::ordered_json::parse(text);
    expectSortedKeys(inFileOrder, "");
    std::vector<std::string> top;
    for (const auto& [key, value] : inFileOrder.items()) top.push_back(key);
    EXPECT_EQ(top, (std::vector<std::string>{"dismissedSuggestions", "groups", "history", "pinned", "version"}));
    // Pretty-printed: one key per line.
    EXPECT_NE(text.find("\n  \"dismissedSuggestions\""), std::string::npos) << text;
}

TEST(StoredDataJson, GroupIdsAreWrittenInUpperCaseAndReadInEither) {
    const std::string lower = "6b1f3c2e-9a4d-4e8b-b7c1-2d5e8f0a1b3c";
    const std::string upper = "6B1F3C2E-9A4D-4E8B-B7C1-2D5E8F0A1B3C";
    StoredData data = sampleData();
    EXPECT_EQ(json::parse(Store::encode(data))["groups"][0]["id"], upper);
    // Lower, upper and mixed case all parse to the same Uuid, and each is written back in upper
    // case.
    for (const std::string& written : {lower, upper, std::string("6b1F3C2e-9a4d-4E8B-b7c1-2d5e8f0a1b3C")}) {
        json document = json::parse(Store::encode(data));
        document["groups"][0]["id"] = written;
        StoredData read = decodeOrFail(document.dump());
        EXPECT_EQ(read.groups[0].id, *Uuid::parse(upper)) << written;
        EXPECT_EQ(json::parse(Store::encode(read))["groups"][0]["id"], upper);
    }
}

TEST(StoredDataJson, ReadingFillsDefaultsAndDropsUnknownKeys) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        std::function<void(const StoredData&)> check;
        std::function<void(const json&)> checkRewritten;
    };
    // Each case edits the encoded sample, checks the decoded data, then checks the document
    // encoded again from that data.
    const Case cases[] = {
        {"isListed missing reads as listed", [](json& d) { d["pinned"][1].erase("isListed"); },
         [](const StoredData& s) { EXPECT_TRUE(s.pinned[1].isListed); },
         [](const json& w) { EXPECT_EQ(w["pinned"][1]["isListed"], true); }},
        {"isListed null reads as listed", [](json& d) { d["pinned"][1]["isListed"] = nullptr; },
         [](const StoredData& s) { EXPECT_TRUE(s.pinned[1].isListed); },
         [](const json& w) { EXPECT_EQ(w["pinned"][1]["isListed"], true); }},
        {"customName null is no custom name", [](json& d) { d["pinned"][0]["customName"] = nullptr; },
         [](const StoredData& s) { EXPECT_FALSE(s.pinned[0].customName); },
         [](const json& w) { EXPECT_FALSE(w["pinned"][0].contains("customName")); }},
        {"other optionals null",
         [](json& d) {
             for (const char* key : {"launch", "handle", "providerID"}) d["pinned"][0][key] = nullptr;
             d["pinned"][0]["signature"]["workingDirectory"] = nullptr;
         },
         [](const StoredData& s) {
             EXPECT_FALSE(s.pinned[0].launch);
             EXPECT_FALSE(s.pinned[0].handle);
             EXPECT_FALSE(s.pinned[0].providerID);
             EXPECT_FALSE(s.pinned[0].signature.workingDirectory);
         },
         [](const json& w) { EXPECT_EQ(w["pinned"][0].dump().find("null"), std::string::npos); }},
        {"capturedPath null", [](json& d) { d["pinned"][0]["launch"]["capturedPath"] = nullptr; },
         [](const StoredData& s) { EXPECT_FALSE(s.pinned[0].launch->capturedPath); },
         [](const json& w) { EXPECT_FALSE(w["pinned"][0]["launch"].contains("capturedPath")); }},
        {"another version is kept", [](json& d) { d["version"] = 3; },
         [](const StoredData& s) { EXPECT_EQ(s.version, 3); }, [](const json& w) { EXPECT_EQ(w["version"], 3); }},
        {"a whole version written with a fraction", [](json& d) { d["version"] = 2.0; },
         [](const StoredData& s) { EXPECT_EQ(s.version, 2); },
         [](const json& w) { EXPECT_EQ(w["version"].dump(), "2"); }},
        {"repeated dismissed id counts once",
         [](json& d) {
             d["dismissedSuggestions"] = {"b", "a", "b", "a"};
         },
         [](const StoredData& s) {
             EXPECT_EQ(s.dismissedSuggestions, (std::set<std::string>{"a", "b"}));
         },
         [](const json& w) { EXPECT_EQ(w["dismissedSuggestions"].size(), 2u); }},
        {"unknown keys at every level",
         [](json& d) {
             d["futureFeature"] = {{"a", 1}};
             d["pinned"][0]["color"] = "red";
             d["pinned"][0]["signature"]["extra"] = true;
             d["pinned"][0]["launch"]["shell"] = "/bin/fish";
             d["groups"][0]["icon"] = "star";
             d["history"].begin()->operator[]("note") = 3;
             // Keys added inside a history entry and inside its nested item are dropped as well;
             // the check requires the sample back unchanged.
             d["history"].begin()->operator[]("item")["x"] = nullptr;
         },
         [](const StoredData& s) { EXPECT_EQ(s, sampleData()); },
         [](const json& w) { EXPECT_EQ(w, json::parse(Store::encode(sampleData()))); }},
        {"empty collections",
         [](json& d) {
             d["pinned"] = json::array();
             d["groups"] = json::array();
             d["history"] = json::object();
             d["dismissedSuggestions"] = json::array();
         },
         [](const StoredData& s) { EXPECT_EQ(s, StoredData()); }, [](const json&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json document = json::parse(Store::encode(sampleData()));
        c.change(document);
        // dump(2) gives indented text, so decoding does not depend on the compact layout the
        // encoder produced.
        StoredData read = decodeOrFail(document.dump(2));
        c.check(read);
        c.checkRewritten(json::parse(Store::encode(read)));
    }
}

TEST(StoredDataJson, OneBadValueAnywhereMakesTheWholeDocumentUnreadable) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
    };
    // Missing required keys, wrong types, a version that is not a whole number or is out of range,
    // malformed UUIDs, and bad records nested in lists or history each make the whole decode fail.
    const Case cases[] = {
        {"no version", [](json& d) { d.erase("version"); }},
        {"no pinned", [](json& d) { d.erase("pinned"); }},
        {"no groups", [](json& d) { d.erase("groups"); }},
        {"no history", [](json& d) { d.erase("history"); }},
        {"no dismissedSuggestions", [](json& d) { d.erase("dismissedSuggestions"); }},
        {"null dismissedSuggestions", [](json& d) { d["dismissedSuggestions"] = nullptr; }},
        {"version as text", [](json& d) { d["version"] = "1"; }},
        {"version with a fraction", [](json& d) { d["version"] = 1.5; }},
        {"version as true", [](json& d) { d["version"] = true; }},
        {"version beyond 64 bits", [](json& d) { d["version"] = 18446744073709551615ULL; }},
        {"pinned as an object", [](json& d) { d["pinned"] = json::object(); }},
        {"history as an array", [](json& d) { d["history"] = json::array(); }},
        {"dismissed id as a number", [](json& d) { d["dismissedSuggestions"].push_back(7); }},
        {"second pinned item without title", [](json& d) { d["pinned"][1].erase("title"); }},
        {"pinned item without signature", [](json& d) { d["pinned"][0].erase("signature"); }},
        {"pinned item without pinnedAt", [](json& d) { d["pinned"][0].erase("pinnedAt"); }},
        {"pinnedAt null", [](json& d) { d["pinned"][0]["pinnedAt"] = nullptr; }},
        {"pinnedAt as text", [](json& d) { d["pinned"][0]["pinnedAt"] = "2026-01-01T00:00:00Z"; }},
        {"pinnedAt as true", [](json& d) { d["pinned"][0]["pinnedAt"] = true; }},
        {"isListed as text", [](json& d) { d["pinned"][0]["isListed"] = "yes"; }},
        {"isListed as 1", [](json& d) { d["pinned"][0]["isListed"] = 1; }},
        {"customName as a number", [](json& d) { d["pinned"][0]["customName"] = 5; }},
        {"handle as an array", [](json& d) { d["pinned"][0]["handle"] = json::array(); }},
        {"title as a number", [](json& d) { d["pinned"][0]["title"] = 1; }},
        {"signature without category", [](json& d) { d["pinned"][0]["signature"].erase("category"); }},
        {"signature command as text", [](json& d) { d["pinned"][0]["signature"]["command"] = "vite"; }},
        {"signature command word a number", [](json& d) { d["pinned"][0]["signature"]["command"][0] = 3; }},
        {"signature directory a number", [](json& d) { d["pinned"][0]["signature"]["workingDirectory"] = 3; }},
        {"launch without environment", [](json& d) { d["pinned"][0]["launch"].erase("environment"); }},
        {"launch environment as array of pairs",
         [](json& d) {
             d["pinned"][0]["launch"]["environment"] = json::array({json::array({"A", "B"})});
         }},
        {"launch environment value a number", [](json& d) { d["pinned"][0]["launch"]["environment"]["PORT"] = 1; }},
        {"launch as text", [](json& d) { d["pinned"][0]["launch"] = "npm run dev"; }},
        {"group without name", [](json& d) { d["groups"][0].erase("name"); }},
        {"group id not a UUID", [](json& d) { d["groups"][0]["id"] = "6B1F3C2E9A4D4E8BB7C12D5E8F0A1B3C"; }},
        {"group id one digit short", [](json& d) { d["groups"][0]["id"] = "6B1F3C2E-9A4D-4E8B-B7C1-2D5E8F0A1B3"; }},
        {"group id with a non-hex digit",
         [](json& d) { d["groups"][0]["id"] = "6B1F3C2E-9A4D-4E8B-B7C1-2D5E8F0A1B3G"; }},
        {"group member a number", [](json& d) { d["groups"][0]["memberIDs"].push_back(1); }},
        {"history entry without days", [](json& d) { d["history"].begin()->erase("days"); }},
        {"history entry without lastSeen", [](json& d) { d["history"].begin()->erase("lastSeen"); }},
        {"history entry with a bad item", [](json& d) { d["history"].begin()->operator[]("item").erase("title"); }},
        {"history entry as text", [](json& d) { *d["history"].begin() = "x"; }},
        {"document an array", [](json& d) { d = json::array({d}); }},
    };
    for (const auto& c : cases) {
        json document = json::parse(Store::encode(sampleData()));
        c.change(document);
        std::string text;
        try {
            // A throw from dump fails the case by name, because every edit must still produce JSON
            // text for decode to reject.
            text = document.dump();
        } catch (const json::exception&) {
            FAIL() << c.name;
        }
        EXPECT_FALSE(Store::decode(text).has_value()) << c.name << "\n" << text;
    }
    // Raw texts that must fail: empty or blank text, broken syntax, a trailing comma, null or an
    // array as the document, and text after the object. Two more fail inside an unknown key: a
    // byte that is not valid UTF-8, and a number too large for a double.
    for (const char* text : {"", "   ", "not json", "{", "{\"version\": 1,}", "null", "[]",
                             "{\"version\":1,\"pinned\":[],\"groups\":[],\"history\":{},\"dismissedSuggestions\":[]} x",
                             "{\"version\":1,\"pinned\":[],\"groups\":[],\"history\":{},\"dismissedSuggestions\":[],"
                             "\"note\":\"\xff\"}",
                             "{\"version\":1,\"pinned\":[],\"groups\":[],\"history\":{},\"dismissedSuggestions\":[],"
                             "\"n\":1e999}"})
        EXPECT_FALSE(Store::decode(text).has_value()) << text;
    // The same document without any of those faults decodes, so each failure above comes from its
    // fault alone.
    EXPECT_TRUE(
        Store::decode("{\"version\":1,\"pinned\":[],\"groups\":[],\"history\":{},\"dismissedSuggestions\":[]}"));
}

TEST(StoredDataJson, TextThatIsNotUtf8IsWrittenAsReplacementCharacters) {
    StoredData data;
    PinnedItem item = bareItem();
    item.title = "bad \xff byte";
    data.pinned = {item};
    std::string text;
    ASSERT_NO_THROW(text = Store::encode(data));
    StoredData read = decodeOrFail(text);
    // Encoding swaps the invalid byte for the replacement character's UTF-8 bytes instead of
    // throwing, and the result decodes.
    EXPECT_EQ(read.pinned[0].title, "bad \xef\xbf\xbd byte");
}

TEST(StoredDataJson, HandWrittenFileIsReadAsDescribed) {
    std::optional<std::string> file = readWholeFile(RUVO_FIXTURES "/handwritten-data.json");
    ASSERT_TRUE(file);
    const std::string& text = *file;
    StoredData data = decodeOrFail(text);
    EXPECT_EQ(data.version, 1);

    ProcessSignature signature{ProcessCategory::node, {"vite", "--port", "5173"}, "~/code/shop"};
    ASSERT_EQ(data.pinned.size(), 1u);
    const PinnedItem& pin = data.pinned[0];
    EXPECT_EQ(pin.signature, signature);
    EXPECT_EQ(pin.title, "shop");
    EXPECT_FALSE(pin.customName);
    EXPECT_EQ(pin.launch, (LaunchSpec{"npm run dev", "/home/ana/code/shop", {{"PORT", "5173"}}, std::nullopt}));
    EXPECT_FALSE(pin.handle);
    EXPECT_EQ(pin.providerID, "NodeProvider");
    EXPECT_EQ(pin.pinnedAt, Date::fromReferenceSeconds(789912000.5));
    EXPECT_TRUE(pin.isListed);

    ASSERT_EQ(data.groups.size(), 1u);
    EXPECT_EQ(data.groups[0].id.string(), "6B1F3C2E-9A4D-4E8B-B7C1-2D5E8F0A1B3C");
    EXPECT_EQ(data.groups[0].name, "Loja");
    // A group member may name an id that has no pinned item; it is kept as written.
    EXPECT_EQ(data.groups[0].memberIDs, (std::vector<std::string>{pin.id(), "9e107d9d372bb682"}));

    ASSERT_EQ(data.history.size(), 1u);
    const auto& [key, entry] = *data.history.begin();
    EXPECT_EQ(key, pin.id());
    EXPECT_EQ(entry.days, (std::vector<std::string>{"2026-01-12", "2026-01-13", "2026-01-15"}));
    EXPECT_EQ(entry.item.title, "shop");
    EXPECT_TRUE(entry.item.isListed);
    EXPECT_FALSE(entry.item.customName);
    EXPECT_EQ(entry.lastSeen, Date::fromReferenceSeconds(790130000.75));

    EXPECT_EQ(data.dismissedSuggestions, (std::set<std::string>{"3f2a9c1d0b7e4a55"}));

    // Written back it carries the same content.
    EXPECT_EQ(json::parse(Store::encode(data)), json::parse(text));
}

TEST(PinnedItem, DisplayNameAndTheRebuiltItem) {
    PinnedItem item = fullItem();
    EXPECT_EQ(item.id(), nodeSignature().id());
    // displayName prefers customName over title; the bare item below falls back to its title.
    EXPECT_EQ(item.displayName(), "Loja");
    DetectedItem rebuilt = item.detectedItem();
    EXPECT_EQ(rebuilt.id, item.id());
    EXPECT_EQ(rebuilt.title, "shop");
    EXPECT_EQ(rebuilt.signature, item.signature);
    EXPECT_EQ(rebuilt.launch, item.launch);
    EXPECT_EQ(rebuilt.handle, item.handle);
    EXPECT_EQ(rebuilt.providerID, item.providerID);
    // A rebuilt item is not running and carries no process details, only the stored fields.
    EXPECT_FALSE(rebuilt.isRunning);
    EXPECT_FALSE(rebuilt.projectName || rebuilt.startDate || rebuilt.root || rebuilt.processGroupID ||
                 rebuilt.claudeSessionID);
    EXPECT_TRUE(rebuilt.commandLine.empty() && rebuilt.ports.empty() && rebuilt.members.empty());
    // canStart holds for the full item, which has a launch, and not for the bare one.
    EXPECT_TRUE(rebuilt.canStart());

    PinnedItem bare = bareItem();
    EXPECT_EQ(bare.displayName(), "redis");
    EXPECT_FALSE(bare.detectedItem().canStart());
}

TEST(PinnedItem, MadeFromADetectedItemIsListedAndPinnedNow) {
    DetectedItem detected(nodeSignature(), "shop", "Shop", {"node", "vite"}, {5173}, Date{5},
                          ProcessReference{4, Date{5}}, {ProcessReference{4, Date{5}}}, 4,
                          LaunchSpec{"npm run dev", "/p", {}, std::nullopt}, std::nullopt, "NodeProvider");
    // pinnedAt is read from the clock during construction, so it must lie between the two readings
    // taken around it.
    Date before = Date::now();
    PinnedItem item(detected, "Minha loja");
    Date after = Date::now();
    EXPECT_EQ(item.signature, detected.signature);
    EXPECT_EQ(item.title, "shop");
    EXPECT_EQ(item.customName, "Minha loja");
    EXPECT_EQ(item.launch, detected.launch);
    EXPECT_EQ(item.providerID, "NodeProvider");
    EXPECT_TRUE(item.isListed);
    EXPECT_LE(before, item.pinnedAt);
    EXPECT_LE(item.pinnedAt, after);

    // The constructor that takes fields directly also starts the item as listed.
    PinnedItem direct(nodeSignature(), "t", std::nullopt, std::nullopt, std::nullopt, std::nullopt, Date{1});
    EXPECT_TRUE(direct.isListed);
}

TEST(PinnedItem, EqualityAndHashCoverEveryField) {
    const PinnedItem base = fullItem();
    // One change per field, each of which must make the item unequal to base.
    std::vector<std::function<void(PinnedItem&)>> changes = {
        [](PinnedItem& p) { p.signature.command.push_back("x"); },
        [](PinnedItem& p) { p.title += "!"; },
        [](PinnedItem& p) { p.customName.reset(); },
        [](PinnedItem& p) { p.launch->environment["X"] = "1"; },
        [](PinnedItem& p) { p.handle.reset(); },
        [](PinnedItem& p) { p.providerID = "DockerProvider"; },
        [](PinnedItem& p) { p.pinnedAt = p.pinnedAt.adding(0.001); },
        [](PinnedItem& p) { p.isListed = false; },
    };
    std::unordered_set<PinnedItem> seen{base};
    for (const auto& change : changes) {
        PinnedItem other = base;
        change(other);
        EXPECT_NE(other, base);
        seen.insert(other);
    }
    // The set counts distinct items, so every variant plus base gives one entry each.
    EXPECT_EQ(seen.size(), changes.size() + 1);
    // Two equal items built separately hash the same.
    EXPECT_EQ(std::hash<PinnedItem>{}(fullItem()), std::hash<PinnedItem>{}(base));

    StoredData data = sampleData();
    // ItemGroup and HistoryEntry must also be usable as keys of unordered sets, and copies taken
    // from separately built data are found.
    std::unordered_set<ItemGroup> groups(data.groups.begin(), data.groups.end());
    EXPECT_TRUE(groups.contains(data.groups[0]));
    std::unordered_set<HistoryEntry> entries{data.history.begin()->second};
    EXPECT_TRUE(entries.contains(sampleData().history.begin()->second));
}

TEST(StoredData, NewDocumentIsVersionOneAndEmpty) {
    StoredData data;
    EXPECT_EQ(data.version, 1);
    EXPECT_TRUE(data.pinned.empty() && data.groups.empty() && data.history.empty() &&
                data.dismissedSuggestions.empty());
    // An empty document still writes every top-level key, with empty collections and version 1.
    EXPECT_EQ(json::parse(Store::encode(data)),
              json::parse(R"({"dismissedSuggestions":[],"groups":[],"history":{},"pinned":[],"version":1})"));
    EXPECT_EQ(HistoryEntry::maximumDays, 30u);
}

} // namespace
} // namespace ruvo
