#pragma once

#include "AppModel/AppModel.h"
#include "AppModel/ScriptedRegistry.h"
#include "Persistence/Store.h"

#include <memory>

namespace ruvo::testing {

// A model over nothing, never started, for a view that shows none of it but takes its context (the settings
// form): only its language counts.
inline std::unique_ptr<AppModel> bareModel(Preferences preferences, Language language) {
    AppModelOptions options;
    options.language = language;
    return std::make_unique<AppModel>(std::make_shared<ScriptedRegistry>(), std::make_shared<Store>(std::nullopt),
                                      std::move(preferences), std::move(options));
}

} // namespace ruvo::testing
