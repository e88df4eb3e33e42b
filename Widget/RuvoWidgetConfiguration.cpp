/*
 * Reads and writes a widget instance's JSON settings: the sort order and an optional screen place.
 * Parsing never fails outright; each field that cannot be read keeps its default. Saving creates
 * the parent folder and writes the whole file atomically with owner-only permissions.
 */
#include "Widget/RuvoWidgetConfiguration.h"

#include "Base/FileIO.h"
#include "Platform/Paths.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <limits>

namespace ruvo {
namespace {

// A place far outside any screen is no place.
constexpr long long placeLimit = 1'000'000;

// Only an integer within ±placeLimit counts, which also guarantees it fits in an int. A float, a
// text or a missing field gives nullopt. For example, 2000000 is rejected and -40 is kept.
std::optional<int> coordinate(const nlohmann::json& json, const char* name) {
    auto found = json.find(name);
    if (found == json.end() || !found->is_number_integer()) return std::nullopt;
    long long value = found->get<long long>();
    if (value < -placeLimit || value > placeLimit) return std::nullopt;
    return int(value);
}

} // namespace

std::string RuvoWidgetConfiguration::filePath(std::string_view instance) {
    return Paths::configHome() + "/Ruvo/widgets/" + std::string(instance) + ".json";
}

RuvoWidgetConfiguration RuvoWidgetConfiguration::fromJson(std::string_view text) {
    RuvoWidgetConfiguration configuration;
    // Parses without exceptions; broken JSON comes back discarded, and the defaults are returned.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return configuration;
    // An unknown order name leaves the default category order.
    if (auto order = json.find("sortOrder"); order != json.end() && order->is_string()) {
        if (auto parsed = WidgetSortOrders::fromRawValue(order->get<std::string>())) configuration.sortOrder = *parsed;
    }
    auto x = coordinate(json, "x");
    auto y = coordinate(json, "y");
    // A place needs both coordinates; a single valid one is dropped.
    if (x && y) configuration.place = Place{*x, *y};
    return configuration;
}

std::string RuvoWidgetConfiguration::json() const {
    nlohmann::json json = nlohmann::json::object();
    json["sortOrder"] = std::string(WidgetSortOrders::rawValue(sortOrder));
    if (place) {
        json["x"] = place->x;
        json["y"] = place->y;
    }
    // Two-space indent with a trailing newline.
    return json.dump(2) + "\n";
}

RuvoWidgetConfiguration RuvoWidgetConfiguration::load(const std::string& path) {
    // At most 64 KiB is read. When nothing comes back, the defaults apply.
    auto text = readRegularFileUpTo(path, 64 * 1024);
    if (!text) return {};
    return fromJson(*text);
}

bool RuvoWidgetConfiguration::save(const std::string& path) const {
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no folder to make. The folder gets 0700 and the file 0600.
    if (!folder.empty() && !makeDirectories(folder, 0700)) return false;
    return writeFileAtomically(path, json(), 0600).has_value();
}

} // namespace ruvo
