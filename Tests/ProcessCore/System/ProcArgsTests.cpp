/*
 * Tests ProcArgs, which turns a process's raw argument block into an executable path, arguments
 * and environment, along with the helpers that split a zero-separated command line and
 * environment. Inputs are built as byte strings: block puts a 32-bit argument count in front, and
 * z adds the zero that ends each string.
 */
#include "ProcessCore/System/ProcArgs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ruvo {
namespace {

// An argument block: the count in machine byte order followed by the given bytes.
std::string block(int32_t count, const std::string& rest) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &count, 4);
    return bytes + rest;
}

std::string z(const char* text) { return std::string(text) + '\0'; }

struct Case {
    const char* name;
    std::string bytes;
    std::optional<ProcArgs> expected;
};

TEST(ProcArgs, ParsesTheArgumentBlock) {
    const std::string replacement = "\xEF\xBF\xBD";
    // A block needs a path after its count, so "exactly a count" fails while a path lacking its
    // zero still parses. In the full block, zero padding after the path is skipped, the count's
    // two strings become arguments, and the rest is environment, which ends at the first empty
    // string, so ptr_munge and junk are dropped. Entries with no '=' or with an empty key are
    // dropped, a value splits only at the first '=', and a later duplicate key wins, so K ends up
    // as 2.
    const Case cases[] = {
        {"no bytes", "", std::nullopt},
        {"shorter than a count", std::string("\1\0\0", 3), std::nullopt},
        {"exactly a count", block(0, ""), std::nullopt},
        {"negative count", block(-1, z("/bin/x") + z("x")), std::nullopt},
        {"path only", block(0, z("/bin/x")), ProcArgs{"/bin/x", {}, {}}},
        {"path without its zero", block(0, "/bin/x"), ProcArgs{"/bin/x", {}, {}}},
        {"empty path", block(0, std::string(1, '\0')), ProcArgs{"", {}, {}}},
        {"full block",
         block(2, z("/usr/bin/node") + std::string(3, '\0') + z("node") + z("server.js") + z("PORT=3000") +
                      z("HOME=/home/dev") + std::string(1, '\0') + z("ptr_munge=") + z("junk=1")),
         ProcArgs{"/usr/bin/node", {"node", "server.js"}, {{"PORT", "3000"}, {"HOME", "/home/dev"}}}},
        {"count beyond the strings", block(5, z("/bin/x") + z("x") + z("y")), ProcArgs{"/bin/x", {"x", "y"}, {}}},
        {"empty arguments kept", block(3, z("/bin/x") + z("x") + z("") + z("z")),
         ProcArgs{"/bin/x", {"x", "", "z"}, {}}},
        {"environment rules",
         block(0, z("/bin/x") + z("NOEQUALS") + z("=leading") + z("A=b=c") + z("K=1") + z("K=2") + z("E=")),
         ProcArgs{"/bin/x", {}, {{"A", "b=c"}, {"K", "2"}, {"E", ""}}}},
        {"environment without a final zero", block(1, z("/bin/x") + z("x") + "LAST=v"),
         ProcArgs{"/bin/x", {"x"}, {{"LAST", "v"}}}},
        {"invalid text replaced", block(1, z("/bin/\xFF") + z("a\xC3")),
         ProcArgs{"/bin/" + replacement, {"a" + replacement}, {}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcArgs::parse(std::span<const char>(c.bytes.data(), c.bytes.size())), c.expected) << c.name;
    }
    // An empty span has no count, so it fails like the empty byte string.
    EXPECT_FALSE(ProcArgs::parse(std::span<const char>()));
}

TEST(ProcArgs, CommandLineStringsEndAtEachZero) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {z("node") + z("server.js"), {"node", "server.js"}},
        {z("a") + z("") + z("b"), {"a", "", "b"}},
        {z("x") + z(""), {"x", ""}},
        {"rewritten title without zero", {"rewritten title without zero"}},
    };
    for (const auto& [bytes, arguments] : cases)
        EXPECT_EQ(ProcArgs::argumentsFromCommandLine(std::span<const char>(bytes.data(), bytes.size())), arguments);
}

TEST(ProcArgs, EnvironmentKeepsOnlyTheChosenKeys) {
    // Matching is case sensitive, so "path" is dropped, and PORT keeps its later value 2.
    std::string bytes = z("PATH=/bin") + z("HOME=/root") + z("PORT=1") + z("PORT=2") + z("path=lower");
    ProcArgs::KeySet keep{"PATH", "PORT"};
    auto environment = ProcArgs::environmentFrom(std::span<const char>(bytes.data(), bytes.size()), &keep);
    EXPECT_EQ(environment, (std::map<std::string, std::string>{{"PATH", "/bin"}, {"PORT", "2"}}));
    // Without a key set every key is kept, but the empty string ends the environment, so B is
    // lost.
    std::string stopped = z("A=1") + z("") + z("B=2");
    EXPECT_EQ(ProcArgs::environmentFrom(std::span<const char>(stopped.data(), stopped.size())),
              (std::map<std::string, std::string>{{"A", "1"}}));
}

} // namespace
} // namespace ruvo
