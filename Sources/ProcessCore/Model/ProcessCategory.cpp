/*
 * Defines the named categories and the JSON mapping, which writes and reads a category as its bare
 * string, so any text round-trips.
 */
#include "ProcessCore/Model/ProcessCategory.h"

#include <nlohmann/json.hpp>

namespace ruvo {

const ProcessCategory ProcessCategory::node{"node"};
const ProcessCategory ProcessCategory::server{"server"};
const ProcessCategory ProcessCategory::database{"database"};
const ProcessCategory ProcessCategory::docker{"docker"};
const ProcessCategory ProcessCategory::kubernetes{"kubernetes"};

void to_json(nlohmann::json& json, const ProcessCategory& category) { json = category.rawValue; }

// Throws nlohmann's type_error when the value is not a string.
void from_json(const nlohmann::json& json, ProcessCategory& category) { category.rawValue = json.get<std::string>(); }

} // namespace ruvo
