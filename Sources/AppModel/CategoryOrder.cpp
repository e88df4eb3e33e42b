#include "AppModel/CategoryOrder.h"

#include <unordered_map>

namespace ruvo {

int64_t categoryOrder(const ProcessCategory& category) {
    static const std::unordered_map<ProcessCategory, int64_t> orders{
        {ProcessCategory::node, 0},     {ProcessCategory::docker, 1}, {ProcessCategory::kubernetes, 2},
        {ProcessCategory::database, 3}, {ProcessCategory::server, 4}, {claudeSessionCategory, 10},
    };
    auto found = orders.find(category);
    return found != orders.end() ? found->second : 99;
}

} // namespace ruvo
