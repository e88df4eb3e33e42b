#pragma once

#include "ProcessCore/Providers/LocatingProvider.h"

namespace ruvo {

// The dev servers, watchers and package scripts run with node, bun or deno.
class NodeProvider final : public LocatingProvider {
public:
    explicit NodeProvider(LocalProcessControl control);

    std::string typeName() const override { return "NodeProvider"; }
};

} // namespace ruvo
