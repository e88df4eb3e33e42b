#pragma once

#include "AppModel/AppModel.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace ruvo {

// The quick actions of the tray icon's menu while the taskbar icon is on: the undo offer, the Claude
// sessions that wait for an approval, the groups, the running count and the bulk actions, then adding
// an item and the settings.
namespace QuickActionMenu {

enum class Action { none, undo, focusSession, toggleGroup, startAll, stopAll, forceStopAll, addItem, settings, quit };
// `mixed`: a group of which something runs without the group being active.
enum class Mark { none, on, off, mixed };

// What an entry that follows Alt is with the key up or held.
struct Variant {
    std::string key;
    std::string title;
    Action action = Action::none;

    bool operator==(const Variant&) const = default;
};

struct AltVariants {
    Variant up;
    Variant down;

    bool operator==(const AltVariants&) const = default;
};

struct Entry {
    bool separator = false;
    std::string key;   // the localisation key
    std::string title; // as shown
    Action action = Action::none;
    std::string argument; // a session's link key, a group's UUID text
    Mark mark = Mark::none;
    bool enabled = true;
    std::string symbol; // a symbol name, or empty
    // Set on the entry that changes while its menu is open and Alt goes down or up: stopping, and forcing.
    std::optional<AltVariants> followsAlt;

    bool operator==(const Entry&) const = default;
};

// The entries for the model as it is now; while Alt is held, forcing takes the place of stopping.
std::vector<Entry> entries(const AppModel& model, bool altDown);

// The tray icon's whole menu: the quick actions while the taskbar icon is on, else only the
// settings; then a separator and quitting.
std::vector<Entry> trayMenu(const AppModel& model, bool showsDockIcon, bool altDown);

// Adds the entries to `menu`; choosing one calls `perform` with it, as it reads at the click, once the menu has
// closed. Quitting has the desktop's quit key.
void fill(QMenu& menu, const std::vector<Entry>& entries, std::function<void(const Entry&)> perform);

// The entries of `menu` that follow Alt read as they do with Alt held, or not.
void setAltDown(QMenu& menu, bool altDown);

// Keeps `menu` open while Alt goes down and up: menus otherwise take Alt for moving into a menu bar, and close.
void keepOpenOnAlt(QMenu& menu);

} // namespace QuickActionMenu

} // namespace ruvo
