#include "ProcessCore/Providers/PropertyListGuard.h"

#include "PropertyListSamples.h"

#include <gtest/gtest.h>

#include <string>

namespace ruvo {
namespace {

using PropertyListGuard::Verdict;
using testing::BinaryListWriter;
using testing::nestedServiceBinary;
using testing::nestedServiceXml;

// A service list around `inner`, which sits two containers deep (in the top dictionary's "Nest" array).
std::string serviceAround(const std::string& inner) {
    return "<plist version=\"1.0\"><dict><key>Label</key><string>homebrew.mxcl.a</string>"
           "<key>Program</key><string>/bin/a</string><key>Nest</key><array>" +
           inner + "</array></dict></plist>";
}

std::string repeated(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Arrays nested `count` deep, closed again: with serviceAround, `count` + 2 containers.
std::string arrays(size_t count) { return repeated("<array>", count) + repeated("</array>", count); }

TEST(PropertyListGuard, MeasuresNestingInEitherFormWithoutRecursion) {
    struct Case {
        const char* name;
        std::string bytes;
        Verdict expected;
    };
    const Case cases[] = {
        {"a service list", nestedServiceXml(2), Verdict::acceptable},
        {"a service list, binary", nestedServiceBinary(2), Verdict::acceptable},
        {"at the bound", nestedServiceXml(64), Verdict::acceptable},
        {"at the bound, binary", nestedServiceBinary(64), Verdict::acceptable},
        {"one past the bound", nestedServiceXml(65), Verdict::tooDeep},
        {"one past the bound, binary", nestedServiceBinary(65), Verdict::tooDeep},
        {"200,000 deep", nestedServiceXml(200'000), Verdict::tooDeep},
        {"200,000 deep, binary", nestedServiceBinary(200'000), Verdict::tooDeep},
        // Containers one after another do not nest.
        {"many empty containers", serviceAround(repeated("<array/><dict/><array />", 1000)), Verdict::acceptable},
        {"many siblings", serviceAround(repeated(arrays(60), 100)), Verdict::acceptable},
        // Closing tags that are no tags close nothing, so they cannot hide the nesting after them.
        {"closings in a comment", serviceAround("<!-- </array></array> -->" + arrays(63)), Verdict::tooDeep},
        {"closings in character data", serviceAround("<string><![CDATA[</array></array>]]></string>" + arrays(63)),
         Verdict::tooDeep},
        {"closings in a quoted attribute", serviceAround("<string a=\"</array>\">x</string>" + arrays(63)),
         Verdict::tooDeep},
        {"closings in an instruction", "<?x </dict></dict> ?>" + serviceAround(arrays(63)), Verdict::tooDeep},
        {"closings after a quoted end of an instruction", "<?x a=\"?>\" </dict></dict> ?>" + serviceAround(arrays(63)),
         Verdict::tooDeep},
        // Single quotes hide no ">": each of these tags ends inside them and opens an array.
        {"openings that end inside single quotes",
         serviceAround(repeated("<array a='><true b='/>", 63) + repeated("</array>", 63)), Verdict::tooDeep},
        {"closings in the document type", "<!DOCTYPE x \"</dict></dict>\">" + serviceAround(arrays(63)),
         Verdict::tooDeep},
        {"a closing with a slash before its end", serviceAround("<array></array/>" + arrays(62)), Verdict::tooDeep},
        {"at the bound among every kind of markup",
         "<?xml version=\"1.0\"?><!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\"><!-- c -->" +
             serviceAround("<string a=\">\"><![CDATA[x]]></string>" + arrays(62)),
         Verdict::acceptable},
        // Openings count wherever they stand: too many only refuses.
        {"an opening in character data", serviceAround("<string><![CDATA[<array>]]></string>" + arrays(62)),
         Verdict::tooDeep},
        {"what the parser reads otherwise", serviceAround("<array <array>></array>"), Verdict::unmeasured},
        {"an internal subset", "<!DOCTYPE plist [ <!ENTITY a \"b\"> ]>" + serviceAround(""), Verdict::unmeasured},
        {"no markup at all", "Label = homebrew.mxcl.a", Verdict::acceptable},
        {"an open comment", "<!-- <dict><dict>", Verdict::acceptable},
    };
    for (const auto& c : cases) EXPECT_EQ(PropertyListGuard::check(c.bytes), c.expected) << c.name;
}

TEST(PropertyListGuard, RefusesBinaryListsThatExpandOrPointAstray) {
    BinaryListWriter cycle;
    size_t self = cycle.next();
    cycle.array({self});

    // Each array holds the next one twice: 41 objects that libplist would copy into 2^41.
    BinaryListWriter doubling;
    size_t shared = doubling.array({});
    for (int i = 0; i < 40; ++i) shared = doubling.array({shared, shared});

    // A string of 64 KiB that the list names 20 times.
    BinaryListWriter repeated;
    size_t text = repeated.string(std::string(64 * 1024, 'x'));
    size_t list = repeated.array(std::vector<size_t>(20, text));

    BinaryListWriter wide;
    std::vector<size_t> many;
    size_t one = wide.string("x");
    for (int i = 0; i < 70'000; ++i) many.push_back(one);
    size_t wideList = wide.array(many);

    std::string valid = nestedServiceBinary(3);
    std::string strayReference = valid;
    // The trailer's top object becomes the count of objects: one past the last.
    strayReference[strayReference.size() - 9] = strayReference[strayReference.size() - 17];

    struct Case {
        const char* name;
        std::string bytes;
        Verdict expected;
    };
    const Case cases[] = {
        {"an array inside itself", cycle.finish(self), Verdict::tooDeep},
        {"shared arrays", doubling.finish(shared), Verdict::tooLarge},
        {"a shared long string", repeated.finish(list), Verdict::tooLarge},
        {"too many elements", wide.finish(wideList), Verdict::tooLarge},
        {"no trailer", "bplist00", Verdict::unmeasured},
        {"a top object past the last", strayReference, Verdict::unmeasured},
    };
    for (const auto& c : cases) EXPECT_EQ(PropertyListGuard::check(c.bytes), c.expected) << c.name;

    // Cut anywhere, a list is measured without reading outside its bytes.
    for (size_t length = 0; length < valid.size(); ++length) {
        Verdict verdict = PropertyListGuard::check(std::string_view(valid).substr(0, length));
        EXPECT_TRUE(verdict == Verdict::unmeasured || verdict == Verdict::acceptable) << length;
    }
}

TEST(PropertyListGuard, DescribesEachRefusal) {
    EXPECT_EQ(PropertyListGuard::describe(Verdict::tooDeep), "nests more than 64 containers");
    EXPECT_EQ(PropertyListGuard::describe(Verdict::tooLarge), "expands to more than 65536 objects or 1048576 bytes");
    EXPECT_EQ(PropertyListGuard::describe(Verdict::unmeasured), "has a structure that cannot be measured");
    EXPECT_TRUE(PropertyListGuard::isBinary("bplist00..."));
    EXPECT_FALSE(PropertyListGuard::isBinary("bplist0"));
}

} // namespace
} // namespace ruvo
