#pragma once

#include "AppUI/AddItem/AddItemForm.h"
#include "ProcessCore/Model/ProcessCategory.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>
#include <string>

namespace ruvo {

class AppModel;

// What a save hands to the model: the form's entries taken at the moment of saving, so that the
// form can be cleared at once while the model adds the item.
struct AddItemRequest {
    std::string command;   // trimmed of spaces and tabs
    std::string directory; // trimmed, "~" expanded
    std::string name;      // the effective name
    // The trimmed name typed, when one was: the user's own name for the item, kept over detection.
    std::optional<std::string> customName;
    ProcessCategory category;
    bool startNow = false;
    AddItemForm::GroupChoice group = AddItemForm::GroupChoice::none();
    std::string newGroupName; // trimmed

    // Reads the form in the order command, folder, name, category, group, group name.
    static AddItemRequest take(AddItemForm& form, bool startNow);

    // Adds the item (started first when asked) and files it into the chosen group: an existing one,
    // or a new one named by the request ("Novo grupo" when blank), whose inline rename is closed again.
    static QCoro::Task<> perform(QPointer<AppModel> model, AddItemRequest request);
    // The group step alone, once the model has added the item with this id.
    void fileInto(AppModel& model, const std::string& id) const;

    bool operator==(const AddItemRequest&) const = default;
};

} // namespace ruvo
