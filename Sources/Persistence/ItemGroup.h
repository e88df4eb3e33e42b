#pragma once

#include "Base/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <vector>

namespace ruvo {

// A named, ordered set of items that start one after another and stop together.
struct ItemGroup {
    Uuid id;
    std::string name;
    std::vector<std::string> memberIDs; // item ids, in the order shown and started

    ItemGroup() = default;
    ItemGroup(Uuid id, std::string name, std::vector<std::string> memberIDs)
        : id(id), name(std::move(name)), memberIDs(std::move(memberIDs)) {}

    bool operator==(const ItemGroup&) const = default;
};

// The id is written in upper case.
nlohmann::json toJson(const ItemGroup& group);
// Throws StoreDecodingError; the id may be in either letter case.
ItemGroup itemGroupFromJson(const nlohmann::json& json);

} // namespace ruvo

template <>
struct std::hash<ruvo::ItemGroup> {
    size_t operator()(const ruvo::ItemGroup& group) const noexcept;
};
