/*
 * Tests StrictJson, whose readers take values from a JSON object by key and throw the exception
 * type given as the template argument, and StrictJsonRules::wholeNumber. wholeNumber accepts a
 * number whose value has no fraction and lies within inclusive bounds, and otherwise answers
 * notWhole, outOfRange or notANumber. Required readers treat a null like a missing key, while
 * optional readers return nullopt for both. Raw-value readers map a text through a caller's
 * function and refuse texts it does not recognise.
 */
#include "Base/StrictJson.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ruvo {
namespace {

// A separate error type, so EXPECT_THROW shows that the readers throw the type handed to
// StrictJson and not just any runtime_error.
struct TestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
using Json = StrictJson<TestError>;
using nlohmann::json;

TEST(StrictJson, WholeNumbersMaySpellAFractionButNotHaveOne) {
    struct Case {
        const char* text;
        StrictJsonRules::WholeNumber verdict;
        int64_t value;
    };
    using enum StrictJsonRules::WholeNumber;
    // Only the value counts, not its spelling: "80.0" and "8e1" are both 80, and "-0.0" is 0.
    // "9223372036854775808.0" is INT64_MAX plus one, so it is out of range even though it is
    // whole. Strings, booleans and null are not numbers at all.
    const Case cases[] = {
        {"80", ok, 80},
        {"80.0", ok, 80},
        {"8e1", ok, 80},
        {"-3", ok, -3},
        {"-0.0", ok, 0},
        {"80.5", notWhole, 0},
        {"1e-3", notWhole, 0},
        {"1e19", outOfRange, 0},
        {"18446744073709551615", outOfRange, 0},
        {"9223372036854775807", ok, INT64_MAX},
        {"-9223372036854775808", ok, INT64_MIN},
        {"9223372036854775808.0", outOfRange, 0},
        {"-1e300", outOfRange, 0},
        {"\"80\"", notANumber, 0},
        {"true", notANumber, 0},
        {"null", notANumber, 0},
    };
    for (const Case& c : cases) {
        int64_t out = 0;
        // out is checked only for ok verdicts; the other cases expect a value of 0 that is never
        // compared.
        EXPECT_EQ(StrictJsonRules::wholeNumber(json::parse(c.text), INT64_MIN, INT64_MAX, out), c.verdict) << c.text;
        if (c.verdict == ok) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
    int64_t out = 0;
    // Both bounds are inclusive: 65535 fits [0, 65535], while 65536 and -1.0 fall outside. The
    // last case shows that an unsigned JSON value is accepted as well.
    EXPECT_EQ(StrictJsonRules::wholeNumber(json(65536), 0, 65535, out), outOfRange);
    EXPECT_EQ(StrictJsonRules::wholeNumber(json(-1.0), 0, 65535, out), outOfRange);
    EXPECT_EQ(StrictJsonRules::wholeNumber(json(65535u), 0, 65535, out), ok);
}

TEST(StrictJson, ReadersThrowTheGivenErrorNamingTheKey) {
    json object = json::parse(R"({"name":"x","flag":true,"count":3.0,"gone":null,"list":["a","b"],"mixed":["a",1]})");
    EXPECT_EQ(Json::requiredString(object, "name"), "x");
    EXPECT_TRUE(Json::requiredBool(object, "flag"));
    EXPECT_EQ(Json::requiredInteger(object, "count"), 3);
    // The same stored 3.0 reads as the integer 3 and as the number 3.0.
    EXPECT_EQ(Json::requiredNumber(object, "count"), 3.0);
    EXPECT_EQ(Json::strings(object["list"], "list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Json::optionalString(object, "gone"), std::nullopt);
    EXPECT_EQ(Json::optionalString(object, "absent"), std::nullopt);
    EXPECT_EQ(Json::optionalInteger(object, "count"), 3);
    EXPECT_EQ(Json::optionalBool(object, "flag"), true);

    try {
        Json::requiredString(object, "gone");
        FAIL() << "null read as a string";
    } catch (const TestError& error) {
        // A null value reads as missing, and the message names the key in quotes.
        EXPECT_EQ(std::string(error.what()), "\"gone\": missing");
    }
    EXPECT_THROW(Json::requiredString(object, "flag"), TestError);
    EXPECT_THROW(Json::requiredBool(object, "count"), TestError);
    EXPECT_THROW(Json::requiredInteger(object, "name"), TestError);
    // The two trailing arguments bound the integer; 3 lies below 4, so the read fails even though
    // the key holds a whole number.
    EXPECT_THROW(Json::requiredInteger(object, "count", 4, 10), TestError);
    // An optional reader still throws on a value of the wrong type; only null and absence give
    // nullopt.
    EXPECT_THROW(Json::optionalString(object, "flag"), TestError);
    EXPECT_THROW(Json::strings(object["mixed"], "mixed"), TestError);
    EXPECT_THROW(Json::strings(object["name"], "name"), TestError);
    EXPECT_THROW(Json::object(json::array(), "root"), TestError);
    // optional on a value that is not an object gives nullptr, whereas object on the same array
    // throws.
    EXPECT_EQ(Json::optional(json::array(), "name"), nullptr);
}

enum class Colour { red, blue };

// Maps a known text to its enumerator and anything else to nullopt, which the raw-value readers
// turn into a thrown error.
std::optional<Colour> colourFromRaw(std::string_view raw) {
    if (raw == "red") return Colour::red;
    if (raw == "blue") return Colour::blue;
    return std::nullopt;
}

TEST(StrictJson, EnumerationsByRawTextRefuseUnknownTexts) {
    json object = json::parse(R"({"known":"blue","unknown":"green","number":1,"gone":null})");
    EXPECT_EQ(Json::requiredRawValue(object, "known", colourFromRaw), Colour::blue);
    EXPECT_EQ(Json::optionalRawValue(object, "known", colourFromRaw), Colour::blue);
    EXPECT_EQ(Json::optionalRawValue(object, "gone", colourFromRaw), std::nullopt);
    EXPECT_EQ(Json::optionalRawValue(object, "absent", colourFromRaw), std::nullopt);
    EXPECT_THROW(Json::requiredRawValue(object, "unknown", colourFromRaw), TestError);
    EXPECT_THROW(Json::optionalRawValue(object, "unknown", colourFromRaw), TestError);
    EXPECT_THROW(Json::requiredRawValue(object, "number", colourFromRaw), TestError);
    // A null key is refused by the required reader, while the optional reader returns nullopt for
    // it.
    EXPECT_THROW(Json::requiredRawValue(object, "gone", colourFromRaw), TestError);
}

} // namespace
} // namespace ruvo
