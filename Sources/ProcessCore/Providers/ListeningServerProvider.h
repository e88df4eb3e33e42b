#pragma once

#include "ProcessCore/Providers/LocatingProvider.h"

namespace ruvo {

// The user's other processes that listen on TCP ports; asked last, it takes what no one else did.
class ListeningServerProvider final : public LocatingProvider {
public:
    explicit ListeningServerProvider(LocalProcessControl control);

    std::string typeName() const override { return "ListeningServerProvider"; }
};

} // namespace ruvo
