/*
 * Binds LocatingProvider to the node category and to NodeClassifier::classify, inheriting all of
 * its detection, start and stop.
 */
#include "ProcessCore/Providers/NodeProvider.h"

#include "ProcessCore/Providers/NodeClassifier.h"

namespace ruvo {

NodeProvider::NodeProvider(LocalProcessControl control)
    : LocatingProvider(std::move(control), ProcessCategory::node, &NodeClassifier::classify) {}

} // namespace ruvo
