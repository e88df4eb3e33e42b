/*
 * Checks how kubectl port-forward command lines are recognised and parsed. Recognition looks at a
 * process's executable path or first argument. Port::parse reads one port spec, PortForward::parse
 * reads a whole argument list, and the last group of tests covers the values derived from a parsed
 * forward. Each test is a table of inputs and expected results, and every assertion streams its
 * input so a failure names its case.
 */
#include "ProcessCore/Kubernetes/PortForward.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using Port = PortForward::Port;
using Words = std::vector<std::string>;
using std::nullopt;

// Builds a RawProcess where only the executable path and the arguments vary; every other
// constructor argument is fixed, so each recognition case depends on these two alone.
RawProcess process(const std::string& executablePath, Words arguments) {
    return RawProcess(1, 0, 1, executablePath, std::move(arguments), {}, nullopt, Date{0}, {});
}

TEST(PortForwardRecognition, IsKubectl) {
    // Recognition accepts a path or first argument whose tail is exactly "kubectl" or "kubectl."
    // plus a suffix; "kubectl-foo" and "kubectlx" are refused. Only the first argument counts, so
    // "kubectl" as python3's second word is refused while "/usr/local/bin/kubectl" as its first
    // word is accepted.
    const std::tuple<std::string, Words, bool> cases[] = {
        {"/usr/local/bin/kubectl", {"kubectl"}, true},
        {"/opt/k/kubectl.1.30", {}, true},
        {"/usr/bin/python3", {"/usr/local/bin/kubectl", "port-forward"}, true},
        {"", {"kubectl.1.29"}, true},
        {"/usr/bin/kubectl-foo", {"kubectl-foo"}, false},
        {"/usr/bin/kubectlx", {"kubectlx"}, false},
        {"/usr/bin/python3", {}, false},
        {"/usr/bin/python3", {"python3", "kubectl"}, false},
        {"", {"/bin/kubectl/"}, true}, // trailing slashes are dropped from the path's tail
    };
    for (const auto& [path, arguments, expected] : cases)
        EXPECT_EQ(PortForward::isKubectl(process(path, arguments)), expected) << path << " " << arguments.size();
}

TEST(PortForwardPorts, Table) {
    // The local port is optional and the remote side stays text. A bare "8080" gives both sides,
    // and "0", "-0" or an empty local mean no local port. "+" and leading zeros are read on the
    // local number, while the remote text is kept verbatim ("+80" gives 80 and "+80"). A lone "0",
    // an empty remote, a value above 65535, a second colon, a sign with no digits, a space or a
    // letter each reject the spec.
    const std::pair<std::string, std::optional<Port>> cases[] = {
        {"8080", Port{8080, "8080"}},
        {"8080:80", Port{8080, "80"}},
        {":80", Port{nullopt, "80"}},
        {"0:80", Port{nullopt, "80"}},
        {"8080:web", Port{8080, "web"}},
        {"+80", Port{80, "+80"}},
        {"00080:1", Port{80, "1"}},
        {"65535", Port{65535, "65535"}},
        {"-0:80", Port{nullopt, "80"}},
        {"0", nullopt},
        {"-0", nullopt},
        {"80:", nullopt},
        {"70000:80", nullopt},
        {"65536", nullopt},
        {"abc", nullopt},
        {"1:2:3", nullopt},
        {"-1:80", nullopt},
        {"+:80", nullopt},
        {"", nullopt},
        {":", nullopt},
        {" 80", nullopt},
        {"8o80:80", nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Port::parse(text), expected) << text;
}

// Holds the words after the program name; the table loop below prepends "kubectl" before parsing.
struct ParseCase {
    Words arguments; // after the program
    std::optional<PortForward> expected;
};

// The parameter order (ports before the optional fields) differs from PortForward's member order
// (ports last), so the helper reorders them; the optional fields default to nullopt so each case
// names only what it sets.
PortForward forward(std::string kind, std::string name, std::vector<Port> ports,
                    std::optional<std::string> namespaceName = nullopt, std::optional<std::string> context = nullopt,
                    std::optional<std::string> kubeconfig = nullopt) {
    return PortForward{std::move(kind),    std::move(name),       std::move(namespaceName),
                       std::move(context), std::move(kubeconfig), std::move(ports)};
}

TEST(PortForwardParse, Table) {
    const Port p8080{8080, "80"};
    // Beyond the commented groups, these cases pin other rules. A value flag at the very end
    // leaves its field unset. "-n=" with an empty value takes the next word. A later namespace
    // flag overrides an earlier one. An empty --kubeconfig= counts as unset. A resource without a
    // slash is a pod, and kind aliases are matched ignoring case. The name is everything after the
    // first slash, and an empty name rejects the line. The line is also rejected when no port
    // survives or the subcommand is not port-forward, while duplicate ports are kept.
    const ParseCase cases[] = {
        {{"port-forward", "svc/web", "8080:80"}, forward("svc", "web", {p8080})},
        // Flags anywhere: before the subcommand, between resource and ports, after the ports.
        {{"port-forward", "svc/web", "8080:80", "-n", "shop"}, forward("svc", "web", {p8080}, "shop")},
        {{"-n", "shop", "port-forward", "svc/web", "8080:80"}, forward("svc", "web", {p8080}, "shop")},
        {{"port-forward", "svc/web", "--context", "dev", "8080:80"}, forward("svc", "web", {p8080}, nullopt, "dev")},
        {{"port-forward", "svc/web", "8080:80", "--context=dev"}, forward("svc", "web", {p8080}, nullopt, "dev")},
        {{"port-forward", "svc/web", "8080:80", "--namespace"}, forward("svc", "web", {p8080})},
        {{"port-forward", "svc/web", "8080:80", "-n"}, forward("svc", "web", {p8080})},
        {{"port-forward", "svc/web", "8080:80", "-n=", "shop"}, forward("svc", "web", {p8080}, "shop")},
        {{"port-forward", "svc/web", "8080:80", "-nshop"}, forward("svc", "web", {p8080}, "shop")},
        {{"port-forward", "svc/web", "8080:80", "-n=shop"}, forward("svc", "web", {p8080}, "shop")},
        {{"port-forward", "svc/web", "8080:80", "-n", "a", "--namespace", "b"}, forward("svc", "web", {p8080}, "b")},
        {{"port-forward", "svc/web", "8080:80", "--kubeconfig="}, forward("svc", "web", {p8080})},
        {{"port-forward", "svc/web", "8080:80", "--kubeconfig", "k.yaml"},
         forward("svc", "web", {p8080}, nullopt, nullopt, "k.yaml")},
        // A switch does not swallow the next argument; a value flag does.
        {{"port-forward", "--insecure-skip-tls-verify", "svc/web", "8080:80"}, forward("svc", "web", {p8080})},
        {{"port-forward", "--address", "0.0.0.0", "svc/web", "8080:80"}, forward("svc", "web", {p8080})},
        {{"port-forward", "-v", "6", "svc/web", "8080:80"}, forward("svc", "web", {p8080})},
        {{"port-forward", "-s", "https://h", "svc/web", "8080:80"}, forward("svc", "web", {p8080})},
        {{"port-forward", "-xyz", "svc/web", "8080:80"}, forward("svc", "web", {p8080})},
        // An unknown flag that takes a value leaves it positional: before the subcommand that spoils it.
        {{"--unknown", "value", "port-forward", "svc/web", "8080:80"}, nullopt},
        {{"port-forward", "svc/web", "--unknown", "x", "8080:80"}, forward("svc", "web", {p8080})},
        // After "--" everything is positional.
        {{"port-forward", "svc/web", "--", "-n", "8080:80"}, forward("svc", "web", {p8080})},
        {{"--", "port-forward", "svc/web", "8080:80"}, forward("svc", "web", {p8080})},
        // A lone "-" is positional.
        {{"port-forward", "-", "8080"}, forward("pod", "-", {Port{8080, "8080"}})},
        // Resources.
        {{"port-forward", "web", "8080"}, forward("pod", "web", {Port{8080, "8080"}})},
        {{"port-forward", "Service/web", "8080"}, forward("svc", "web", {Port{8080, "8080"}})},
        {{"port-forward", "deployment.apps/api", "8080"}, forward("deploy", "api", {Port{8080, "8080"}})},
        {{"port-forward", "ingress/x", "8080"}, forward("ingress", "x", {Port{8080, "8080"}})},
        {{"port-forward", "STS/db-0", "5432"}, forward("sts", "db-0", {Port{5432, "5432"}})},
        {{"port-forward", ".apps/x", "1"}, forward("apps", "x", {Port{1, "1"}})},
        {{"port-forward", "../x", "1"}, forward("..", "x", {Port{1, "1"}})},
        {{"port-forward", "pods/a/b", "1"}, forward("pod", "a/b", {Port{1, "1"}})},
        {{"port-forward", "svc/", "8080"}, nullopt},
        // Ports: rejected ones are skipped; a second resource is simply not a port.
        {{"port-forward", "svc/web", "svc/other", "8080:80", "abc", ":9090"},
         forward("svc", "web", {p8080, Port{nullopt, "9090"}})},
        {{"port-forward", "svc/web", "8080:80", "8080:80"}, forward("svc", "web", {p8080, p8080})},
        {{"port-forward", "svc/web", "0", "80:", "1:2:3"}, nullopt},
        {{"port-forward", "svc/web"}, nullopt},
        {{"get", "svc/web", "8080"}, nullopt},
        {{}, nullopt},
    };
    // The parser treats the first word as the program, so each case's words are placed after
    // "kubectl"; `shown` joins them for the failure message.
    for (const auto& c : cases) {
        Words arguments = {"kubectl"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string shown;
        for (const auto& word : c.arguments) shown += word + " ";
        EXPECT_EQ(PortForward::parse(arguments), c.expected) << shown;
    }
}

// Without a program word, "port-forward" itself is taken as the program, so no subcommand is
// found.
TEST(PortForwardParse, TheProgramItselfIsNeverAnArgument) {
    EXPECT_EQ(PortForward::parse({"port-forward", "svc/web", "8080"}), nullopt);
    EXPECT_EQ(PortForward::parse({}), nullopt);
}

// The normalized command keeps only the namespace or context flag and drops the kubeconfig ("/k"
// here). It writes the resource as kind/name and each port as "local:remote", or ":remote" when
// there is no local port. localPorts lists only ports with a local number and keeps duplicates:
// "5432" alone becomes "5432:5432" twice, giving {5432, 5432}.
TEST(PortForwardDerived, NormalizedCommandAndLocalPorts) {
    auto shop = forward("svc", "web", {Port{8080, "80"}, Port{nullopt, "9090"}}, "shop", nullopt, "/k");
    EXPECT_EQ(shop.normalizedCommand(),
              (Words{"kubectl", "port-forward", "-n", "shop", "svc/web", "8080:80", ":9090"}));
    EXPECT_EQ(shop.resource(), "svc/web");
    EXPECT_EQ(shop.localPorts(), (std::vector<uint16_t>{8080}));

    auto single = PortForward::parse({"kubectl", "port-forward", "--context", "dev", "db", "5432", "5432"});
    ASSERT_TRUE(single);
    EXPECT_EQ(single->normalizedCommand(),
              (Words{"kubectl", "port-forward", "--context", "dev", "pod/db", "5432:5432", "5432:5432"}));
    EXPECT_EQ(single->localPorts(), (std::vector<uint16_t>{5432, 5432}));
}

// Pins the table sizes (30 long value flags, 15 kind aliases, 3 short value flags), so adding or
// removing an entry also means updating these counts.
TEST(PortForwardTables, Sizes) {
    EXPECT_EQ(PortForward::longValueFlags().size(), 30u);
    EXPECT_EQ(PortForward::kindAliases().size(), 15u);
    EXPECT_EQ(PortForward::shortValueFlags().size(), 3u);
}

} // namespace
} // namespace ruvo
