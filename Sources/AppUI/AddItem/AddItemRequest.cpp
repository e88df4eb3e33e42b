#include "AppUI/AddItem/AddItemRequest.h"

#include "AppModel/AppModel.h"
#include "AppUI/Support/PopoverLog.h"
#include "Base/Localization.h"
#include "ProcessCore/Providers/ManualItem.h"

#include <exception>

namespace ruvo {

AddItemRequest AddItemRequest::take(AddItemForm& form, bool startNow) {
    AddItemRequest request;
    request.command = AddItemForm::trimmed(form.command());
    request.directory = form.expandedDirectory();
    request.name = form.effectiveName();
    if (std::string typed = AddItemForm::trimmed(form.name()); !typed.empty()) request.customName = std::move(typed);
    // The suggestion reads the command as typed, as the glyph and the picker do.
    request.category =
        form.category() ? *form.category() : ManualItem::suggestedCategory(form.command(), form.manifest().has_value());
    request.startNow = startNow;
    request.group = form.group();
    request.newGroupName = AddItemForm::trimmed(form.newGroupName());
    return request;
}

QCoro::Task<> AddItemRequest::perform(QPointer<AppModel> model, AddItemRequest request) {
    if (!model) co_return;
    try {
        auto adding = model->addManual(request.command, request.directory, request.name, request.category,
                                       request.startNow, request.customName);
        std::string id = co_await adding;
        // The start may have taken long: the model may be gone by now.
        if (model) request.fileInto(*model, id);
    } catch (const std::exception& error) {
        qCWarning(popoverLog) << "adding an item failed:" << error.what();
    } catch (...) {
        qCWarning(popoverLog) << "adding an item failed";
    }
}

void AddItemRequest::fileInto(AppModel& model, const std::string& id) const {
    switch (group.kind()) {
    case AddItemForm::GroupChoice::Kind::none: break;
    case AddItemForm::GroupChoice::Kind::existing: model.add(id, group.id()); break;
    case AddItemForm::GroupChoice::Kind::newGroup: {
        auto groupID = model.createGroup(id);
        if (!groupID) break;
        model.renameGroup(*groupID,
                          newGroupName.empty() ? Localization::text("Novo grupo", model.language()) : newGroupName);
        // The name given here takes the place of the inline rename that a new group opens.
        model.setRenamingID(std::nullopt);
        break;
    }
    }
}

} // namespace ruvo
