/*
 * Recognizes kubectl processes and reads a `kubectl port-forward` argument vector into a
 * PortForward value, without running kubectl. `parse` walks the arguments once and splits them
 * into flag values and positionals; `longValueFlags` and `shortValueFlags` decide which flags take
 * the next argument as their value. The positionals then give the resource, whose kind is folded
 * through `kindAliases`, and the port specs, each read by `Port::parse`. `normalizedCommand` and
 * `localPorts` turn a parsed forward back into a canonical argument list and into the local ports
 * it binds. The three static tables are built on first use and shared by every call.
 */
#include "ProcessCore/Kubernetes/PortForward.h"

#include "ProcessCore/Classification/UnicodeText.h"
#include "ProcessCore/Model/PathTail.h"

#include <charconv>

namespace ruvo {
namespace {

// Only an exact "kubectl" or a name with a dot right after it matches: "kubectl.exe" does,
// "kubectl-foo" does not.
bool namesKubectl(std::string_view name) { return name == "kubectl" || name.starts_with("kubectl."); }

// A decimal number in the unsigned 16-bit range, with an optional "+" (or "-" before zero).
std::optional<uint16_t> decimal(std::string_view text) {
    // An unsigned `from_chars` accepts no sign at all, so the sign is stripped here and checked by
    // hand below.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Anything but digits, such as a space or a second sign, is rejected before conversion.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    uint16_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Values above 65535 make `from_chars` report `result_out_of_range`, so "70000" gives nullopt.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // A minus sign is allowed only for zero: "-0" gives 0, while "-3" is rejected.
    if (negative && value != 0) return std::nullopt;
    return value;
}

// The written kind in lower case without an API group, then its canonical alias when it has one.
std::string canonicalKind(std::string_view written) {
    // Keeps the first non-empty dot-separated piece: "Deployments.apps" gives "deployments" and
    // then the alias "deploy"; ".svc" skips the empty leading piece and gives "svc". If every
    // piece is empty, as in "..", the whole lower-cased text is kept.
    std::string lower = UnicodeText::lowercased(written);
    std::string_view rest = lower;
    std::string kind = lower;
    while (true) {
        size_t dot = rest.find('.');
        std::string_view piece = rest.substr(0, dot);
        if (!piece.empty()) {
            kind = std::string(piece);
            break;
        }
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    const auto& aliases = PortForward::kindAliases();
    // Kinds missing from the table, such as "cronjob", come back lower-cased but otherwise
    // unchanged.
    if (auto it = aliases.find(kind); it != aliases.end()) return it->second;
    return kind;
}

// A flag given with an empty value ("--namespace=", or a value flag that is the last argument)
// counts as absent.
std::optional<std::string> nonEmpty(const std::map<std::string, std::string>& flags, const std::string& name) {
    auto it = flags.find(name);
    if (it == flags.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

} // namespace

// Splits on every colon, so "1:2:3" gives three pieces and is rejected further down.
std::optional<PortForward::Port> PortForward::Port::parse(std::string_view argument) {
    std::vector<std::string_view> pieces;
    for (size_t start = 0;;) {
        size_t colon = argument.find(':', start);
        pieces.push_back(
            argument.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    // A lone number is both ends: "8080" gives local 8080 with remote "8080". "0" and non-numbers
    // are rejected.
    if (pieces.size() == 1) {
        auto number = decimal(pieces[0]);
        if (!number || *number == 0) return std::nullopt;
        return Port{number, std::string(argument)};
    }
    // The remote part must not be empty, so "8080:" is rejected.
    if (pieces.size() != 2 || pieces[1].empty()) return std::nullopt;
    std::optional<uint16_t> local;
    // An empty local part, as in ":80", leaves `local` absent.
    if (!pieces[0].empty()) {
        local = decimal(pieces[0]);
        if (!local) return std::nullopt;
        // "0:80" is accepted, but like ":80" it ends up with no local port.
        if (*local == 0) local.reset();
    }
    // The remote part is kept as written and is not checked, so "8080:http" keeps "http".
    return Port{local, std::string(pieces[1])};
}

// Ports without a local number are skipped; the order and any repeats are kept.
std::vector<uint16_t> PortForward::localPorts() const {
    std::vector<uint16_t> result;
    for (const auto& port : ports)
        if (port.local) result.push_back(*port.local);
    return result;
}

std::vector<std::string> PortForward::normalizedCommand() const {
    std::vector<std::string> words = {"kubectl", "port-forward"};
    if (context) words.insert(words.end(), {"--context", *context});
    if (namespaceName) words.insert(words.end(), {"-n", *namespaceName});
    words.push_back(resource());
    // Writes each port in two-part form: a lone "8080" becomes "8080:8080", and a port with no
    // local becomes ":80".
    for (const auto& port : ports) words.push_back((port.local ? std::to_string(*port.local) : "") + ":" + port.remote);
    return words;
}

// The transparent comparator lets `contains` look up a string_view without building a string. A
// long flag not listed here is treated as taking no value and consumes nothing.
const std::set<std::string, std::less<>>& PortForward::longValueFlags() {
    static const std::set<std::string, std::less<>> flags = {
        "namespace",
        "context",
        "cluster",
        "user",
        "kubeconfig",
        "address",
        "pod-running-timeout",
        "server",
        "token",
        "as",
        "as-group",
        "as-uid",
        "request-timeout",
        "certificate-authority",
        "client-certificate",
        "client-key",
        "tls-server-name",
        "cache-dir",
        "username",
        "password",
        "v",
        "vmodule",
        "log-dir",
        "log-file",
        "log-file-max-size",
        "log-backtrace-at",
        "stderrthreshold",
        "profile",
        "profile-output",
        "kuberc",
    };
    return flags;
}

const std::map<char, std::string>& PortForward::shortValueFlags() {
    // Maps each letter to the long name, so "-n x" and "--namespace x" are stored under the same
    // key.
    static const std::map<char, std::string> flags = {{'n', "namespace"}, {'s', "server"}, {'v', "v"}};
    return flags;
}

const std::map<std::string, std::string, std::less<>>& PortForward::kindAliases() {
    // Every canonical value is also a key mapped to itself, so folding a kind that is already
    // canonical changes nothing.
    static const std::map<std::string, std::string, std::less<>> aliases = {
        {"service", "svc"},     {"services", "svc"},     {"svc", "svc"},           {"pod", "pod"},
        {"pods", "pod"},        {"po", "pod"},           {"deployment", "deploy"}, {"deployments", "deploy"},
        {"deploy", "deploy"},   {"replicaset", "rs"},    {"replicasets", "rs"},    {"rs", "rs"},
        {"statefulset", "sts"}, {"statefulsets", "sts"}, {"sts", "sts"},
    };
    return aliases;
}

bool PortForward::isKubectl(const RawProcess& process) {
    if (namesKubectl(process.executableName)) return true;
    // Falls back on the tail of the first argument, so "/usr/local/bin/kubectl" counts even when
    // the executable name differs.
    return !process.arguments.empty() && namesKubectl(pathTail(process.arguments.front()));
}

std::optional<PortForward> PortForward::parse(const std::vector<std::string>& arguments) {
    std::map<std::string, std::string> flags;
    std::vector<std::string> positional;
    // The value of a flag that takes the next argument; empty text when there is none.
    auto takeNext = [&](size_t& i) { return i + 1 < arguments.size() ? arguments[++i] : std::string(); };

    // Index 0 is the program and is skipped.
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "--" ends flag parsing; everything after it is positional, even text that starts with a
        // dash.
        if (argument == "--") {
            positional.insert(positional.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                              arguments.end());
            break;
        }
        if (argument.starts_with("--")) {
            std::string_view flag = std::string_view(argument).substr(2);
            // "--name=value" is stored for any flag, known or not, while "--name value" consumes
            // the next argument only for the listed flags.
            if (size_t equals = flag.find('='); equals != std::string_view::npos)
                flags[std::string(flag.substr(0, equals))] = std::string(flag.substr(equals + 1));
            else if (longValueFlags().contains(flag))
                flags[std::string(flag)] = takeNext(i);
            continue;
        }
        // Only the letter right after the dash is looked at: "-nprod", "-n=prod" and "-n prod" all
        // give namespace "prod". Unknown short flags such as "-it" are skipped and consume
        // nothing, and a lone "-" falls through as a positional.
        if (argument.size() >= 2 && argument.front() == '-') {
            auto known = shortValueFlags().find(argument[1]);
            if (known == shortValueFlags().end()) continue;
            std::string_view value = std::string_view(argument).substr(2);
            if (value.starts_with('=')) value.remove_prefix(1);
            flags[known->second] = value.empty() ? takeNext(i) : std::string(value);
            continue;
        }
        positional.push_back(argument);
    }

    // Flags may appear anywhere, so "kubectl -n x port-forward svc/web 80" still puts
    // "port-forward" first among the positionals. A resource and at least one port are also
    // needed.
    if (positional.size() < 3 || positional[0] != "port-forward") return std::nullopt;
    PortForward forward;
    const std::string& resource = positional[1];
    // A bare name means a pod: "web" gives "pod/web", while "Service/web" gives "svc/web".
    if (size_t slash = resource.find('/'); slash == std::string::npos) {
        forward.kind = "pod";
        forward.name = resource;
    } else {
        forward.kind = canonicalKind(std::string_view(resource).substr(0, slash));
        forward.name = resource.substr(slash + 1);
    }
    // Ports that cannot be read are dropped without a message; the forward is rejected only when
    // none remain.
    for (size_t i = 2; i < positional.size(); ++i)
        if (auto port = Port::parse(positional[i])) forward.ports.push_back(std::move(*port));
    // "svc/" leaves an empty name and is rejected here.
    if (forward.name.empty() || forward.ports.empty()) return std::nullopt;
    // Short "-n" was stored under "namespace", so one lookup covers both spellings.
    forward.namespaceName = nonEmpty(flags, "namespace");
    forward.context = nonEmpty(flags, "context");
    forward.kubeconfig = nonEmpty(flags, "kubeconfig");
    return forward;
}

} // namespace ruvo
