#pragma once

#include "AppModel/AppModel.h"
#include "Platform/Preferences.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QMenu;

namespace ruvo {

class PlainButton;
class PlainLabel;
class ViewTextLine;
class ViewContext;

// The popover's top row: the title, a one-line summary of what runs, and the button of the actions
// menu (adding an item, starting, stopping or force-stopping everything, the Dock icon preference,
// the settings, quitting). An entry whose callback is not given is left out.
class PopoverHeader : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onAddItem;
        // The add-item hot key as text; empty without a binding.
        std::function<std::string()> addItemShortcut;
        std::function<void()> onOpenSettings;
        std::function<void()> onQuit;
    };

    // The summary's numbers count on the context's clock.
    PopoverHeader(ViewContext& context, Preferences preferences, Actions actions, QWidget* parent = nullptr);

    // "nada rodando", "1 rodando" or "%lld rodando", then " · " and the active sessions when there are any.
    static QString summary(int running, int activeSessions, Language language);
    QString summaryText() const;
    ViewTextLine* summaryLine() const { return summary_; }

    QMenu* menu() const { return menu_; }
    PlainButton* menuButton() const { return menuButton_; }
    // The menu's entries by their Portuguese key, or null when left out.
    QAction* action(const std::string& key) const;
    // Recomputes the entries' states from the model and the preferences (done before the menu opens
    // and whenever the rows change).
    void applyMenu();
    void showMenu();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applySummary();
    void alignTexts();

    AppModel& model_;
    Preferences preferences_;
    Actions actions_;
    std::optional<int> shownRunning_;
    PlainLabel* title_;
    ViewTextLine* summary_;
    PlainButton* menuButton_;
    QMenu* menu_;
    QAction* addItem_ = nullptr;
    QAction* startAll_;
    QAction* stopAll_;
    QAction* forceAll_;
    QAction* dockIcon_;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
};

} // namespace ruvo
