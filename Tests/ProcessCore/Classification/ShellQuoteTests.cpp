/*
 * Checks ShellQuote::quote, which leaves a word bare when every character is in the safe set and
 * otherwise wraps it in single quotes, writing each embedded quote as '\''. ShellQuote::join
 * quotes each word and separates them with one space. The last test hands joined words to a real
 * shell through popen and checks the shell reads back exactly the original words.
 */
#include "ProcessCore/Classification/ShellQuote.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace ruvo {
namespace {

// The lone-quote row traces as: an empty quoted part '', then \', then another empty quoted part
// ''. An empty word becomes '' so it survives as an argument. Non-ASCII bytes, newlines, "~" and
// "*" all force quoting.
TEST(ShellQuote, Quote) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "''"},
        {"a=b,c:d@e%f+g", "a=b,c:d@e%f+g"},
        {"/usr/local/bin/node", "/usr/local/bin/node"},
        {"it's", "'it'\\''s'"},
        {"a b", "'a b'"},
        {"'", "''\\'''"},
        {"caf\xC3\xA9", "'caf\xC3\xA9'"},
        {"$(touch x)", "'$(touch x)'"},
        {"a\nb", "'a\nb'"},
        {"~", "'~'"},
        {"*", "'*'"},
    };
    for (const auto& [word, expected] : cases) EXPECT_EQ(ShellQuote::quote(word), expected) << word;
    // The size of the safe set is pinned, so any change to it must be made on purpose.
    EXPECT_EQ(ShellQuote::safe.size(), 72u);
}

TEST(ShellQuote, Join) {
    // Only the word with a space is quoted; an empty list joins to an empty string, and an empty
    // word still shows up as ''.
    EXPECT_EQ(ShellQuote::join({"echo", "a b"}), "echo 'a b'");
    EXPECT_EQ(ShellQuote::join({}), "");
    EXPECT_EQ(ShellQuote::join({"", "x"}), "'' x");
}

// The shell itself must read the quoted text back as exactly the words, running nothing.
TEST(ShellQuote, RealShellReadsTheWordsBack) {
    const std::vector<std::string> words = {
        "plain",        "",      "two words",   "it's",        "'",           "''", "\"double\"", "$(echo pwned)",
        "`echo pwned`", "$HOME", "back\\slash", "line\nbreak", "tab\there",   "*",  "?",          "~",
        "!x",           "a;b",   "a|b",         "a&b",         "caf\xC3\xA9",
        "'\xCC\x81", // a quote followed by a combining mark
        "-n",           "--",
    };
    // printf reuses its format for every argument, so each word comes out followed by a NUL. No
    // argument can contain a NUL, so splitting on it gives back exact word boundaries, even for
    // empty words and line breaks.
    std::string command = "printf '%s\\0' " + ShellQuote::join(words);
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // A zero status from pclose means the shell and printf exited cleanly.
    ASSERT_EQ(::pclose(pipe), 0);
    std::vector<std::string> readBack;
    size_t start = 0;
    // Every word ends in a NUL, so nothing is left after the last one and no trailing piece needs
    // handling.
    for (size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\0') {
            readBack.push_back(output.substr(start, i - start));
            start = i + 1;
        }
    }
    EXPECT_EQ(readBack, words);
}

} // namespace
} // namespace ruvo
