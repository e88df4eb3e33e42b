#include "AppUI/Views/RenameOrigin.h"

#include "AppModel/AppModel.h"
#include "AppUI/Views/ViewContext.h"

namespace ruvo {

RenameOrigin::RenameOrigin(AppModel& model) : QObject(&model), model_(model) {
    setObjectName(QStringLiteral("renameOrigin"));
    // An edit that has ended is nobody's: the next edit of the same name may begin anywhere.
    connect(&model, &AppModel::renamingIDChanged, this, [this] {
        if (owner_ && model_.renamingID() != owner_->id) owner_.reset();
    });
}

RenameOrigin& RenameOrigin::of(AppModel& model) {
    if (auto* origin = model.findChild<RenameOrigin*>(QString(), Qt::FindDirectChildrenOnly)) return *origin;
    return *new RenameOrigin(model);
}

RenameOrigin::Claim::Claim(ViewContext& context)
    : origin_(of(context.model())), previous_(origin_.claiming_), before_(context.model().renamingID()) {
    origin_.claiming_ = &context.root();
}

RenameOrigin::Claim::~Claim() {
    const auto& now = origin_.model_.renamingID();
    if (now && now != before_) origin_.owner_ = Owner{*now, origin_.claiming_};
    origin_.claiming_ = previous_;
}

bool RenameOrigin::opensIn(const ViewContext& context, const std::string& id) {
    const ViewContext* container = &context.root();
    // Asked while the edit starts: the rows hear of it before the claim ends.
    if (claiming_) {
        owner_ = Owner{id, claiming_};
        return claiming_ == container;
    }
    // An owner that has gone (the popover's content released) leaves the edit to every container.
    if (owner_ && owner_->id == id && owner_->container) return owner_->container == container;
    return true;
}

} // namespace ruvo
