#pragma once

#include "ProcessCore/Model/ProcessCategory.h"

#include <cstdint>

namespace ruvo {

// The category under which Claude Code sessions are shown; no provider makes items of it.
inline const ProcessCategory claudeSessionCategory{"claude"};

// Where a category's section goes among the others, lower first: Node, Docker, Kubernetes, databases,
// servers, then Claude; every category without a place of its own comes after all of them.
int64_t categoryOrder(const ProcessCategory& category);

} // namespace ruvo
