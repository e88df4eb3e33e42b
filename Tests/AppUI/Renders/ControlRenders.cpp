/*
 * Renders push buttons and menus in their plain, default, disabled, pressed, highlighted and
 * destructive looks. The button states lay PushButton pairs in a grid, one look per row. Two menu
 * states return a Menu widget directly. The disabled-entries state builds its menu on the stack
 * and hands it to Snapshot::menu with the context's appearance.
 */
#include "RenderHarness.h"
#include "Snapshot.h"

#include "AppUI/Views/Menu.h"
#include "AppUI/Views/PushButton.h"

#include <QAction>
#include <QGridLayout>

namespace ruvo {
namespace {

// The project's small push buttons: plain, default, disabled and pressed.
RUVO_RENDER(pushButtons) {
    return renders::State{"push-buttons", [](renders::Context&) -> std::unique_ptr<QWidget> {
                              auto view = std::make_unique<QWidget>();
                              auto* grid = new QGridLayout(view.get());
                              grid->setContentsMargins(0, 0, 0, 0);
                              grid->setHorizontalSpacing(8);
                              grid->setVerticalSpacing(8);
                              // Row 0 is plain, row 1 disabled and row 2 pressed. The create
                              // button is the default in every row, so the default look appears in
                              // all three.
                              for (int row = 0; row < 3; ++row) {
                                  auto* cancel = new PushButton(QStringLiteral("Cancelar"));
                                  auto* create = new PushButton(QStringLiteral("Criar grupo"));
                                  create->setDefault(true);
                                  if (row == 1) {
                                      cancel->setEnabled(false);
                                      create->setEnabled(false);
                                  } else if (row == 2) {
                                      // setDown gives the pressed look without any mouse event.
                                      cancel->setDown(true);
                                      create->setDown(true);
                                  }
                                  grid->addWidget(cancel, row, 0);
                                  grid->addWidget(create, row, 1);
                              }
                              return view;
                          }};
}

// A menu with a destructive entry, and the same entry under the pointer.
std::unique_ptr<QWidget> destructiveMenu(bool highlighted) {
    // The menu widget itself is the rendered view.
    auto menu = std::make_unique<Menu>();
    menu->addAction(QStringLiteral("Renomear…"));
    QAction* remove = menu->addAction(QStringLiteral("Excluir grupo"));
    Menu::setDestructive(remove);
    // Making the destructive entry active gives it the look it has under the pointer.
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

// The add-item form's buttons, enabled and then disabled as in an empty form.
RUVO_RENDER(saveButtons) {
    return renders::State{"push-buttons-save", [](renders::Context&) -> std::unique_ptr<QWidget> {
                              auto view = std::make_unique<QWidget>();
                              auto* grid = new QGridLayout(view.get());
                              grid->setContentsMargins(0, 0, 0, 0);
                              grid->setHorizontalSpacing(8);
                              grid->setVerticalSpacing(8);
                              // Row 0 has both buttons enabled and row 1 both disabled. Only save
                              // is the default, so the two differ in each row.
                              for (int row = 0; row < 2; ++row) {
                                  auto* save = new PushButton(QStringLiteral("Salvar"));
                                  save->setDefault(true);
                                  auto* start = new PushButton(QStringLiteral("Salvar e iniciar"));
                                  save->setEnabled(row == 0);
                                  start->setEnabled(row == 0);
                                  grid->addWidget(save, row, 0);
                                  grid->addWidget(start, row, 1);
                              }
                              return view;
                          }};
}

// A menu window with disabled entries, a destructive one among them, as the tray's menu shows them.
RUVO_RENDER(menuDisabledEntries) {
    // The menu lives only inside this lambda, so the state keeps whatever Snapshot::menu returns,
    // not the menu itself.
    return renders::State{"menu-disabled-entries", [](renders::Context& context) {
                              Menu menu;
                              menu.addAction(QStringLiteral("Iniciar todos"));
                              menu.addAction(QStringLiteral("Parar todos"))->setEnabled(false);
                              QAction* force = menu.addAction(QStringLiteral("Forçar encerramento de tudo"));
                              Menu::setDestructive(force);
                              // This entry is both destructive and disabled, so the render shows
                              // how the two looks combine.
                              force->setEnabled(false);
                              menu.addSeparator();
                              menu.addAction(QStringLiteral("Ajustes…"));
                              return renders::Snapshot::menu(menu, context.appearance);
                          }};
}

} // namespace
} // namespace ruvo
