/*
 * Marks actions as destructive with a dynamic Qt property, and recolours their text roles red
 * while the menu builds each entry's style option.
 */
#include "AppUI/Views/Menu.h"

#include "AppUI/Support/Look.h"

#include <QAction>
#include <QStyleOptionMenuItem>
#include <QVariant>

namespace ruvo {
namespace {

constexpr const char* destructiveProperty = "ruvo.destructive";

} // namespace

Menu::Menu(QWidget* parent) : QMenu(parent) {}

void Menu::setDestructive(QAction* action, bool destructive) {
    // A null action is ignored.
    if (action) action->setProperty(destructiveProperty, destructive);
}

bool Menu::isDestructive(const QAction* action) { return action && action->property(destructiveProperty).toBool(); }

void Menu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    // Disabled destructive entries keep the base style's colours. Only the Active and Inactive
    // text roles are changed, so highlighted text keeps its own colour.
    if (!isDestructive(action) || !action->isEnabled()) return;
    QColor red = Look::red(palette());
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            option->palette.setColor(group, role, red);
}

} // namespace ruvo
