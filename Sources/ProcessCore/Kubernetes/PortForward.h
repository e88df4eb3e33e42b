#pragma once

#include "ProcessCore/Model/RawProcess.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// A kubectl port-forward read from its command line. kubectl itself is never run.
struct PortForward {
    struct Port {
        std::optional<uint16_t> local; // never 0; absent when the argument names no local port
        std::string remote;            // as written: a number or a port name

        bool operator==(const Port&) const = default;

        // "8080", "8080:80", ":80", "8080:http"; absent for anything else.
        static std::optional<Port> parse(std::string_view argument);
    };

    std::string kind; // "pod", a canonical alias ("svc", "deploy", ...) or the kind as written, lower case
    std::string name; // never empty
    std::optional<std::string> namespaceName; // -n / --namespace
    std::optional<std::string> context;
    std::optional<std::string> kubeconfig;
    std::vector<Port> ports; // command-line order, never empty, repeats kept

    bool operator==(const PortForward&) const = default;

    std::string resource() const { return kind + "/" + name; }
    std::vector<uint16_t> localPorts() const;
    // kubectl port-forward [--context C] [-n N] kind/name local:remote...; the kubeconfig is left out.
    std::vector<std::string> normalizedCommand() const;

    // The long flags (without "--") whose value is the next argument.
    static const std::set<std::string, std::less<>>& longValueFlags();
    // n, s and v, with the names their values are kept under.
    static const std::map<char, std::string>& shortValueFlags();
    // Written forms of a resource kind and their canonical forms.
    static const std::map<std::string, std::string, std::less<>>& kindAliases();

    // An executable named kubectl or kubectl.<anything>, or such a program as the first argument.
    static bool isKubectl(const RawProcess& process);
    // The forward an argument vector (the program first) describes; absent for anything else.
    static std::optional<PortForward> parse(const std::vector<std::string>& arguments);
};

} // namespace ruvo
