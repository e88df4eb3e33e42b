/*
 * Converts an `ItemGroup` to and from its JSON object in the store file and hashes it, covering
 * the same fields that `==` compares.
 */
#include "Persistence/ItemGroup.h"

#include "Base/HashCombine.h"
#include "Persistence/StoreJson.h"

#include <nlohmann/json.hpp>

namespace ruvo {

nlohmann::json toJson(const ItemGroup& group) {
    return nlohmann::json{{"id", group.id.string()}, {"name", group.name}, {"memberIDs", group.memberIDs}};
}

ItemGroup itemGroupFromJson(const nlohmann::json& json) {
    StoreFields::object(json, "group");
    // The id must be a string that `Uuid::parse` accepts. Otherwise the read fails with a message
    // that names the field.
    std::optional<Uuid> id = Uuid::parse(StoreFields::string(StoreFields::required(json, "id"), "id"));
    if (!id) throw StoreDecodingError("\"id\": not a UUID");
    std::string name = StoreFields::string(StoreFields::required(json, "name"), "name");
    std::vector<std::string> members = StoreFields::strings(StoreFields::required(json, "memberIDs"), "memberIDs");
    // Member ids keep their stored order, which is the order the group is shown and started in.
    return ItemGroup(*id, std::move(name), std::move(members));
}

} // namespace ruvo

size_t std::hash<ruvo::ItemGroup>::operator()(const ruvo::ItemGroup& group) const noexcept {
    // Member ids are combined in order, so the same members in another order hash differently.
    size_t seed = ruvo::hashValues(group.id, group.name);
    ruvo::hashCombineRange(seed, group.memberIDs);
    return seed;
}
