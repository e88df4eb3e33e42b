#pragma once

#include "Base/Date.h"
#include "SharedState/SharedStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// A row's start or stop button: leaves a command for the application in the shared container, marks
// it pending for the busy row and wakes the application.
struct ToggleItemIntent {
    static constexpr std::string_view title = "Iniciar ou parar item";
    static constexpr std::string_view itemIDTitle = "Item";
    static constexpr std::string_view startTitle = "Iniciar";

    std::string itemID; // an item id, or "group:" and a group's UUID
    bool start = false;

    ToggleItemIntent() = default;
    ToggleItemIntent(std::string itemID, bool start) : itemID(std::move(itemID)), start(start) {}

    // Without a container nothing happens. Throws the store's error when the command cannot be
    // written; then nothing is marked pending and nothing is posted.
    void perform(const std::optional<SharedStore>& store, Date now = Date::now()) const;
    // perform, with a failure logged instead of thrown; true unless the command could not be written.
    bool run(const std::optional<SharedStore>& store, Date now = Date::now()) const noexcept;
};

} // namespace ruvo
