/*
 * Makes the provider of listening servers out of a `LocatingProvider` with the server category and
 * `ServerClassifier::classify`.
 */
#include "ProcessCore/Providers/ListeningServerProvider.h"

#include "ProcessCore/Providers/ServerClassifier.h"

namespace ruvo {

ListeningServerProvider::ListeningServerProvider(LocalProcessControl control)
    : LocatingProvider(std::move(control), ProcessCategory::server, &ServerClassifier::classify) {}

} // namespace ruvo
