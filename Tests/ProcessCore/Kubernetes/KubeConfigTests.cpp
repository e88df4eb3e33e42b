/*
 * Tests KubeConfig's readers and combiners. paths chooses which files to read from an explicit
 * path, a colon-separated environment list and a home folder. stripComment, unquote and keyValue
 * work on single lines. parse pulls current-context and the contexts list out of a line-oriented
 * subset of YAML. merging and mergingShared fold several files' configurations into one, and
 * context looks up an entry by name.
 */
#include "ProcessCore/Kubernetes/KubeConfig.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using Context = KubeConfig::Context;
using Strings = std::vector<std::string>;
using std::nullopt;

// A non-empty explicit path wins, even a relative one, while an empty one counts as absent. The
// environment list is split on colons, with empty pieces dropped and duplicates and spaces kept.
// So "/a::/b:" gives {"/a", "/b"}, and when nothing is left the result is home plus /.kube/config.
TEST(KubeConfigPaths, Table) {
    struct Case {
        std::optional<std::string> explicitPath;
        std::optional<std::string> environment;
        Strings expected;
    };
    const Case cases[] = {
        {"", nullopt, {"/Users/u/.kube/config"}},
        {nullopt, ":", {"/Users/u/.kube/config"}},
        {nullopt, "", {"/Users/u/.kube/config"}},
        {nullopt, "/a::/b:", {"/a", "/b"}},
        {nullopt, "/a:/a", {"/a", "/a"}},
        {nullopt, " /a ", {" /a "}},
        {"/x", "/a:/b", {"/x"}},
        {"relative", nullopt, {"relative"}},
        {"", "/a", {"/a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KubeConfig::paths(c.explicitPath, c.environment, "/Users/u"), c.expected)
            << c.explicitPath.value_or("<none>") << " | " << c.environment.value_or("<none>");
}

// "#" starts a comment only at the start of a line or after a space; after a letter or a tab it
// stays. Inside quotes it also stays, so "'a' 'b #c'" is kept. An unclosed quote protects the rest
// of the line. The space before a stripped comment remains.
TEST(KubeConfigReader, StripComment) {
    const std::pair<std::string, std::string> cases[] = {
        {"key: value # note", "key: value "},
        {"# whole line", ""},
        {"#", ""},
        {"key: a#b", "key: a#b"},
        {"key: 'a #b'", "key: 'a #b'"},
        {"key: \"a #b\" # note", "key: \"a #b\" "},
        {"key: \"it's #here\"", "key: \"it's #here\""},
        {"key:\t#tab before", "key:\t#tab before"},
        {"key: 'a' 'b #c'", "key: 'a' 'b #c'"},
        {"key: 'open #never closed", "key: 'open #never closed"},
        {"key: x #\xCC\x81y", "key: x #\xCC\x81y"}, // "#" with a combining mark is another character
        {"", ""},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(KubeConfig::stripComment(line), expected) << line;
}

// Outer quotes are removed only when the first and last characters are the same quote and there
// are at least two characters. Inner quotes and backslashes are left as written, so "'a'b'" gives
// "a'b" and a lone quote or "\"dev'" comes back unchanged.
TEST(KubeConfigReader, Unquote) {
    const std::pair<std::string, std::string> cases[] = {
        {"\"dev\"", "dev"},
        {"'dev'", "dev"},
        {"''", ""},
        {"\"\"", ""},
        {"\"dev'", "\"dev'"},
        {"\"", "\""},
        {"'", "'"},
        {"dev", "dev"},
        {"\"a\\\"\"", "a\\\""},
        {"'a'b'", "a'b"},
        {"\"\xC3\xA9\"", "\xC3\xA9"},
        {"'x'\xCC\x81", "'x'\xCC\x81"}, // the last character is a quote with a combining mark
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(KubeConfig::unquote(text), expected) << text;
}

// The split is at the first colon, so the server URL keeps its later colons and "a:b" needs no
// space. Key and value are trimmed and unquoted. A blank value gives nullopt, whereas '' gives an
// empty string. An empty key, quoted or not, gives no pair at all.
TEST(KubeConfigReader, KeyValue) {
    using Pair = std::pair<std::string, std::optional<std::string>>;
    const std::pair<std::string, std::optional<Pair>> cases[] = {
        {"name: dev", Pair{"name", "dev"}},
        {"name:", Pair{"name", nullopt}},
        {"name: \t ", Pair{"name", nullopt}},
        {"name: ''", Pair{"name", ""}},
        {"server: https://127.0.0.1:6443", Pair{"server", "https://127.0.0.1:6443"}},
        {"a:b", Pair{"a", "b"}},
        {"  key  :  v  ", Pair{"key", "v"}},
        {"\"quoted key\": 'quoted value'", Pair{"quoted key", "quoted value"}},
        {"key:\xC2\xA0value\xE2\x80\x83", Pair{"key", "value"}}, // no-break and em spaces are blanks
        {": value", nullopt},
        {"'': value", nullopt},
        {"no colon here", nullopt},
        {"", nullopt},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(KubeConfig::keyValue(line), expected) << line;
}

// name becomes the test's suffix through the generator at the instantiation, so it must be a valid
// test name.
struct ParseCase {
    std::string name;
    std::string text;
    KubeConfig expected;
};

class KubeConfigParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(KubeConfigParse, Reads) { EXPECT_EQ(KubeConfig::parse(GetParam().text), GetParam().expected); }

// Entries may start with "- context:" or "- name:", at column zero or indented. current-context is
// read only at column zero; the last one wins and an empty one clears it. A tab-indented line ends
// the contexts section, which is why "b" is lost in that case. Context keys count only when
// indented deeper than the entry's keys, and a nested list such as extensions does not split its
// entry.
const ParseCase parseCases[] = {
    {"ContextFirstLayout",
     "apiVersion: v1\n"
     "clusters:\n"
     "- cluster:\n"
     "    server: https://127.0.0.1:6443\n"
     "  name: kind-dev\n"
     "contexts:\n"
     "- context:\n"
     "    cluster: kind-dev\n"
     "    namespace: shop\n"
     "    user: kind-dev\n"
     "  name: kind-dev\n"
     "- context:\n"
     "    cluster: prod\n"
     "  name: prod\n"
     "current-context: kind-dev\n"
     "users:\n"
     "- name: kind-dev\n",
     {"kind-dev", {Context{"kind-dev", "kind-dev", "shop"}, Context{"prod", "prod", nullopt}}}},
    {"NameFirstLayoutIndentedList",
     "contexts:\n"
     "  - name: a\n"
     "    context:\n"
     "      cluster: ca\n"
     "      namespace: na\n"
     "  - name: b\n"
     "    context:\n"
     "      cluster: cb\n",
     {nullopt, {Context{"a", "ca", "na"}, Context{"b", "cb", nullopt}}}},
    {"ContextFirstLayoutIndentedList",
     "contexts:\n"
     "  - context:\n"
     "      cluster: ca\n"
     "    name: a\n",
     {nullopt, {Context{"a", "ca", nullopt}}}},
    {"EmptyQuotedCurrentContextIsAbsent", "current-context: \"\"\n", {nullopt, {}}},
    {"BareCurrentContextIsAbsent", "current-context:\n", {nullopt, {}}},
    {"QuotedCurrentContextWithComment", "current-context: 'dev' # chosen\n", {"dev", {}}},
    {"IndentedCurrentContextIsNotRead", "  current-context: dev\n", {nullopt, {}}},
    {"LaterCurrentContextWins", "current-context: a\ncurrent-context: b\n", {"b", {}}},
    {"LaterEmptyCurrentContextClears", "current-context: a\ncurrent-context:\n", {nullopt, {}}},
    {"HashAfterLetterStays", "current-context: a#b\n", {"a#b", {}}},
    {"HashAfterSpaceEnds", "current-context: a #b\n", {"a", {}}},
    {"HashInQuotesStays", "current-context: \"a #b\"\n", {"a #b", {}}},
    {"EntryWithoutNameIsDropped",
     "contexts:\n- context:\n    cluster: c\n- name:\n  context:\n    cluster: d\n- name: kept\n",
     {nullopt, {Context{"kept", nullopt, nullopt}}}},
    {"EmptyQuotedNameIsListed", "contexts:\n- name: ''\n", {nullopt, {Context{"", nullopt, nullopt}}}},
    {"TabIndentedLineChangesSection",
     "contexts:\n- name: a\n\tother: x\n- name: b\n",
     {nullopt, {Context{"a", nullopt, nullopt}}}},
    {"DocumentSeparatorChangesNothing",
     "---\ncontexts:\n- name: a\n---\n  context:\n    cluster: c\n",
     {nullopt, {Context{"a", "c", nullopt}}}},
    {"ContextWithValueStoresNothing",
     "contexts:\n- name: a\n  context: inline\n    cluster: c\n",
     {nullopt, {Context{"a", nullopt, nullopt}}}},
    {"MappingKeysAtEntryIndentLeaveTheMapping",
     "contexts:\n- context:\n    cluster: c\n  user: u\n    namespace: lost\n  name: a\n",
     {nullopt, {Context{"a", "c", nullopt}}}},
    {"MappingValuesMayBeAbsent",
     "contexts:\n- context:\n    cluster:\n    namespace: n\n    namespace:\n  name: a\n",
     {nullopt, {Context{"a", nullopt, nullopt}}}},
    {"ListsOfOtherSectionsAreSkipped",
     "clusters:\n- name: c1\n  context:\n    cluster: x\nusers:\n- name: u\n",
     {nullopt, {}}},
    {"DashAtColumnZeroOutsideContextsIsIgnored", "- name: stray\ncurrent-context: x\n", {"x", {}}},
    {"BareDashItem", "contexts:\n-\n  name: a\n  context:\n    cluster: c\n", {nullopt, {Context{"a", "c", nullopt}}}},
    {"CommentsAndBlankLines",
     "# kubeconfig\n\ncontexts: # the list\n- name: a # first\n\n  # aside\n  context:\n    cluster: c\n",
     {nullopt, {Context{"a", "c", nullopt}}}},
    {"CarriageReturnsAndUnicodeSeparators",
     "current-context: a\r\ncontexts:\r- name: x\xE2\x80\xA8  context:\xC2\x85    namespace: n\f",
     {"a", {Context{"x", nullopt, "n"}}}},
    {"LinesItDoesNotUnderstandAreSkipped",
     "{\"json\": true}\n%%%\ncontexts:\n- just words\n  ::::\n  name: a\n  :\n",
     {nullopt, {Context{"a", nullopt, nullopt}}}},
    {"NotAKubeconfig", "hello world\nthis is text", {nullopt, {}}},
    {"Empty", "", {nullopt, {}}},
    // minikube writes an "extensions" list into its contexts; the entry around it stays whole.
    {"NestedListInsideTheContextMapping",
     "contexts:\n"
     "- context:\n"
     "    cluster: minikube\n"
     "    extensions:\n"
     "    - extension:\n"
     "        last-update: Mon, 01 Jan 2024\n"
     "        provider: minikube.sigs.k8s.io\n"
     "      name: context_info\n"
     "    - name: second\n"
     "    namespace: default\n"
     "    user: minikube\n"
     "  name: minikube\n"
     "current-context: minikube\n",
     {"minikube", {Context{"minikube", "minikube", "default"}}}},
    {"NestedListAtTheEntrysOwnIndent",
     "contexts:\n"
     "- name: a\n"
     "  extensions:\n"
     "  - name: ext\n"
     "    value: x\n"
     "  context:\n"
     "    cluster: c\n"
     "- name: b\n",
     {nullopt, {Context{"a", "c", nullopt}, Context{"b", nullopt, nullopt}}}},
};

// Each instantiation is named from its ParseCase.name.
INSTANTIATE_TEST_SUITE_P(Cases, KubeConfigParse, ::testing::ValuesIn(parseCases),
                         [](const auto& info) { return info.param.name; });

// Contexts keep first-seen order and are deduplicated by name, with the earliest entry kept whole.
// current-context comes from the first file that sets one.
TEST(KubeConfigMerging, Table) {
    KubeConfig first{nullopt, {Context{"dev", "c1", nullopt}, Context{"a", nullopt, nullopt}}};
    KubeConfig second{"dev", {Context{"dev", "c2", "shop"}, Context{"b", nullopt, nullopt}}};
    KubeConfig third{"other", {}};

    EXPECT_EQ(KubeConfig::merging({}), KubeConfig{});
    // The first file's entry wins whole, even where only the second gives a namespace.
    EXPECT_EQ(
        KubeConfig::merging({first, second, third}),
        (KubeConfig{"dev",
                    {Context{"dev", "c1", nullopt}, Context{"a", nullopt, nullopt}, Context{"b", nullopt, nullopt}}}));
    EXPECT_EQ(KubeConfig::merging({third, second}).currentContext, "other");
    // Within one file the first of a repeated name wins.
    auto repeated = KubeConfig::parse("contexts:\n- name: x\n  context:\n    cluster: one\n- name: x\n");
    // parse keeps both entries named "x"; only merging drops the later one.
    ASSERT_EQ(repeated.contexts.size(), 2u);
    EXPECT_EQ(KubeConfig::merging({repeated}).contexts, (std::vector<Context>{Context{"x", "one", nullopt}}));
    // The same file twice merges to the file once.
    EXPECT_EQ(KubeConfig::merging({second, second}), second);
}

// mergingShared hands back the very same pointer when one distinct input needs no change, and
// repeats of that pointer count as one.
TEST(KubeConfigMerging, SharedConfigurationsComeBackThemselvesWhenMergingChangesNothing) {
    const auto unique =
        std::make_shared<const KubeConfig>(KubeConfig{"a", {Context{"a", "c1", nullopt}, Context{"b", nullopt, "n"}}});
    const auto repeated = std::make_shared<const KubeConfig>(
        KubeConfig::parse("contexts:\n- name: x\n  context:\n    cluster: one\n- name: x\n- name: y\n"));

    EXPECT_EQ(KubeConfig::mergingShared({unique}), unique);
    EXPECT_EQ(KubeConfig::mergingShared({unique, unique}), unique);
    EXPECT_EQ(*KubeConfig::mergingShared({}), KubeConfig{});
    // Anything else is what merging gives, in a configuration of its own.
    const auto once = KubeConfig::mergingShared({repeated});
    // The input holds a repeated name, so a new object is built and the shared input is left
    // untouched, as the size check below confirms.
    EXPECT_NE(once, repeated);
    EXPECT_EQ(*once, KubeConfig::merging({*repeated}));
    // The repeated pointer counts once, so this equals merging repeated and unique each a single
    // time.
    EXPECT_EQ(*KubeConfig::mergingShared({repeated, unique, repeated}), KubeConfig::merging({*repeated, *unique}));
    EXPECT_EQ(repeated->contexts.size(), 3u);
}

// context returns a pointer into the configuration, or nullptr for an unknown name and for
// nullopt.
TEST(KubeConfigLookup, ContextNamed) {
    KubeConfig config{nullopt, {Context{"a", "c1", nullopt}, Context{"b", nullopt, "n"}}};
    ASSERT_NE(config.context("b"), nullptr);
    EXPECT_EQ(*config.context("b"), (Context{"b", nullopt, "n"}));
    EXPECT_EQ(config.context("z"), nullptr);
    EXPECT_EQ(config.context(nullopt), nullptr);
}

} // namespace
} // namespace ruvo
