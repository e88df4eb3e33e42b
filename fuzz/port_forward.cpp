// kubectl port-forward command lines, as /proc gives them: arguments ended by zero bytes.

#include "FuzzSupport.h"
#include "ProcessCore/Kubernetes/PortForward.h"
#include "ProcessCore/System/ProcArgs.h"

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const char> bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments = ProcArgs::argumentsFromCommandLine(bytes);

    RawProcess process(100, 1, 100, "/usr/local/bin/kubectl", arguments, {}, std::nullopt, Date{}, {});
    (void)PortForward::isKubectl(process);
    for (const auto& argument : arguments)
        if (auto port = PortForward::Port::parse(argument))
            fuzz::require(!port->local || *port->local != 0, "a local port is never 0");

    auto forward = PortForward::parse(arguments);
    if (!forward) return 0;
    fuzz::require(!forward->name.empty() && !forward->ports.empty(), "a forward names a resource and ports");
    for (uint16_t port : forward->localPorts()) fuzz::require(port != 0, "a local port is never 0");

    // The command that starts the forward again describes the same forward, less the kubeconfig.
    auto again = PortForward::parse(forward->normalizedCommand());
    fuzz::require(again.has_value(), "the normalized command is a forward");
    PortForward expected = *forward;
    expected.kubeconfig.reset();
    fuzz::require(*again == expected, "the normalized command is the same forward");
    return 0;
}
