#include "RenderHarness.h"

#include "AppUI/Views/Menu.h"

#include <QAction>

namespace ruvo {
namespace {

// A menu with a destructive entry, and the same entry under the pointer.
std::unique_ptr<QWidget> destructiveMenu(bool highlighted) {
    auto menu = std::make_unique<Menu>();
    menu->addAction(QStringLiteral("Renomear…"));
    QAction* remove = menu->addAction(QStringLiteral("Excluir grupo"));
    Menu::setDestructive(remove);
    if (highlighted) menu->setActiveAction(remove);
    return menu;
}

RUVO_RENDER(menuDestructiveEntry) {
    return renders::State{"menu-destructive-entry", [](renders::Context&) { return destructiveMenu(false); }};
}

RUVO_RENDER(menuDestructiveEntryHighlighted) {
    return renders::State{"menu-destructive-entry-highlighted",
                          [](renders::Context&) { return destructiveMenu(true); }};
}

} // namespace
} // namespace ruvo
