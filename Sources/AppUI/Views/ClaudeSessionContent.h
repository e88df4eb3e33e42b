#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Glyph/GlyphPhase.h"
#include "AppUI/Support/Look.h"
#include "Base/Date.h"
#include "Base/DisplayLocale.h"
#include "ProcessCore/Claude/ClaudeSession.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// What a Claude session row and its details show and do, decided without painting.
namespace ClaudeSessionContent {

// "claude:" followed by the session's id: what the row writes into the model's expanded id.
std::string expansionKey(const ClaudeSession& session);
bool isExpanded(const std::optional<std::string>& expandedID, const ClaudeSession& session);
GlyphPhase glyphPhase(ClaudeSession::State state);
// The title, else the project name; shown as it stands.
std::string title(const ClaudeSession& session);

// Started rows that run now; rows of the project only, and started rows that do not run, do not count.
int createdCount(const std::vector<AppModel::Link>& links);
// Lit only by a process row's focus whose session is this one; never by a session focus.
bool isLinkLit(const std::optional<AppModel::LinkFocus>& focus, const AppModel::Highlight& highlight,
               const std::string& sessionKey);
bool showsLegend(const std::optional<AppModel::LinkFocus>& focus, const std::string& sessionKey,
                 const std::vector<AppModel::Link>& links);
// The focus after the pointer entered or left the row: entering takes the focus; leaving clears it only while it is
// still this session's.
std::optional<AppModel::LinkFocus> focusAfterHover(bool entered, const std::optional<AppModel::LinkFocus>& current,
                                                   const std::string& sessionKey);
// The first that applies: lit by the link focus, expanded, hovered.
Look::RowFill rowFill(bool isLinkLit, bool isExpanded, bool isHovering);

// The status line: project · state [· link count].
struct StatusLine {
    std::string project;
    std::string stateText;
    bool stateIsWarning = false; // orange: the session waits for an approval
    int createdCount = 0;
    std::string countText; // empty without a count
    std::string countToolTip;
    bool operator==(const StatusLine&) const = default;
};
StatusLine statusLine(const ClaudeSession& session, int createdCount, Date now, Language language);

// The facts of the details; each absent or empty fact hides its row.
struct Facts {
    std::optional<std::string> folder; // "~" for the home folder only at a path boundary
    std::optional<std::string> activity;
    std::optional<std::string> tokens;
    std::vector<AppModel::Row> started;
    std::vector<AppModel::Row> project;
    bool operator==(const Facts&) const = default;
};
Facts facts(const ClaudeSession& session, const std::vector<AppModel::Link>& links, Date now, Language language,
            const DisplayLocale& locale, const std::string& home);

// The one action of the details.
struct Action {
    enum class Kind { goToTerminal, resume, openTerminal };
    Kind kind = Kind::openTerminal;
    std::string titleKey;
    std::string symbol;
    bool operator==(const Action&) const = default;
};
std::optional<Action> action(const ClaudeSession& session);

// Where the actions go; the application passes the desktop's, tests their own.
struct Actions {
    std::function<void(int32_t pid)> focusTerminal;
    std::function<void(const std::string& command, const std::string& folder, const std::string& name)> runInTerminal;
    std::function<void(const std::string& folder)> openTerminal;

    // The terminal's window activated through the window manager; scripts and terminals through the desktop actions.
    static Actions desktop();
};
void perform(const Action& action, const ClaudeSession& session, const Actions& actions);

} // namespace ClaudeSessionContent

} // namespace ruvo
