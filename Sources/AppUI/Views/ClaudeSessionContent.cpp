/*
 * Makes the decisions for a Claude session row and its details without widgets: expansion key,
 * glyph phase, link lighting, hover focus, row fill, the status line, the facts and the one
 * action. Callers pass in the model's links, the current time and the language. perform() carries
 * out a chosen action through an injected Actions set, so tests can pass their own callbacks.
 */
#include "AppUI/Views/ClaudeSessionContent.h"

#include "AppUI/Support/DesktopActions.h"
#include "AppUI/Views/LinkLegend.h"
#include "Base/Format.h"
#include "ProcessCore/Model/PathTail.h"
#include "WindowSystem/WindowActivation.h"

namespace ruvo::ClaudeSessionContent {

using Kind = AppModel::LinkKind;

std::string expansionKey(const ClaudeSession& session) { return "claude:" + session.id; }

bool isExpanded(const std::optional<std::string>& expandedID, const ClaudeSession& session) {
    return expandedID && *expandedID == expansionKey(session);
}

GlyphPhase glyphPhase(ClaudeSession::State state) {
    switch (state) {
    case ClaudeSession::State::working: return GlyphPhase::running();
    case ClaudeSession::State::needsApproval:
    case ClaudeSession::State::waitingForInput: return GlyphPhase::idle();
    case ClaudeSession::State::ended: return GlyphPhase::stopped();
    }
    // Reached only for a state value outside the enumerators.
    return GlyphPhase::stopped();
}

std::string title(const ClaudeSession& session) { return session.title ? *session.title : session.projectName(); }

int createdCount(const std::vector<AppModel::Link>& links) {
    int count = 0;
    // A created link whose process has stopped is left out; project links never count.
    for (const auto& link : links)
        if (link.kind == Kind::created && link.row.isRunning()) ++count;
    return count;
}

bool isLinkLit(const std::optional<AppModel::LinkFocus>& focus, const AppModel::Highlight& highlight,
               const std::string& sessionKey) {
    // Needs an item-kind focus, so a session focus on this very row does not light it.
    return focus && focus->kind == AppModel::LinkFocus::Kind::item && highlight.sessions.contains(sessionKey);
}

bool showsLegend(const std::optional<AppModel::LinkFocus>& focus, const std::string& sessionKey,
                 const std::vector<AppModel::Link>& links) {
    // Shown only while this session holds the focus and the links call for a legend.
    return focus == AppModel::LinkFocus::session(sessionKey) && LinkLegend::isNeeded(links);
}

std::optional<AppModel::LinkFocus> focusAfterHover(bool entered, const std::optional<AppModel::LinkFocus>& current,
                                                   const std::string& sessionKey) {
    auto own = AppModel::LinkFocus::session(sessionKey);
    if (entered) return own;
    // Example: leaving after another row already took the focus keeps that row's focus.
    return current == own ? std::nullopt : current;
}

Look::RowFill rowFill(bool isLinkLit, bool isExpanded, bool isHovering) {
    // Order matters: a row that is link-lit and also expanded and hovered gets the linked fill.
    if (isLinkLit) return Look::RowFill::linked;
    if (isExpanded) return Look::RowFill::expanded;
    if (isHovering) return Look::RowFill::hovered;
    return Look::RowFill::none;
}

StatusLine statusLine(const ClaudeSession& session, int createdCount, Date now, Language language) {
    StatusLine line;
    line.project = session.projectName();
    switch (session.state) {
    case ClaudeSession::State::working: line.stateText = Localization::text("trabalhando", language); break;
    case ClaudeSession::State::needsApproval:
        line.stateText = Localization::text("precisa de aprovação", language);
        line.stateIsWarning = true;
        break;
    case ClaudeSession::State::waitingForInput:
        line.stateText = Localization::text("esperando você", language);
        // The age suffix is added once since() from the last activity reaches 60.
        if (session.lastActivity && now.since(*session.lastActivity) >= 60)
            line.stateText += " · " + Format::ago(session.lastActivity, now, language).value_or("");
        break;
    case ClaudeSession::State::ended:
        line.stateText =
            Format::ago(session.lastActivity, now, language).value_or(Localization::text("encerrada", language));
        break;
    }
    line.createdCount = createdCount;
    // Zero leaves countText and the tooltip empty; exactly one uses the singular tooltip, and 3,
    // say, uses the plural with "3".
    if (createdCount >= 1) {
        std::string count = std::to_string(createdCount);
        line.countText = Localization::format("%lld", language, {count});
        line.countToolTip = createdCount == 1
                                ? Localization::text("1 processo iniciado por esta sessão", language)
                                : Localization::format("%lld processos iniciados por esta sessão", language, {count});
    }
    return line;
}

Facts facts(const ClaudeSession& session, const std::vector<AppModel::Link>& links, Date now, Language language,
            const DisplayLocale& locale, const std::string& home) {
    Facts facts;
    if (session.workingDirectory) facts.folder = homeAbbreviated(*session.workingDirectory, home);
    facts.activity = Format::ago(session.lastActivity, now, language);
    // A token count of zero or less yields no tokens fact.
    if (session.tokens && *session.tokens >= 1) facts.tokens = Format::compactNumber(*session.tokens, locale);
    // Every created link goes to started, running or not, unlike in createdCount; all other links
    // go to project.
    for (const auto& link : links) (link.kind == Kind::created ? facts.started : facts.project).push_back(link.row);
    return facts;
}

std::optional<Action> action(const ClaudeSession& session) {
    // Priority: an active session with a terminal pid goes to that terminal; an inactive one with
    // a resume invocation, session id and folder resumes; any other with a folder opens a terminal
    // there; otherwise there is no action. Titles are localisation keys.
    if (session.isActive() && session.terminalPID)
        return Action{Action::Kind::goToTerminal, "Ir para o terminal", "macwindow"};
    if (!session.isActive() && session.resumeInvocation() && session.sessionID && session.workingDirectory)
        return Action{Action::Kind::resume, "Retomar sessão", "arrow.uturn.backward"};
    if (session.workingDirectory) return Action{Action::Kind::openTerminal, "Terminal", "terminal"};
    return std::nullopt;
}

Actions Actions::desktop() {
    return {
        [](int32_t pid) { WindowActivation::activateProcess(pid); },
        [](const std::string& command, const std::string& folder, const std::string& name) {
            DesktopActions::runInTerminal(command, folder, name);
        },
        [](const std::string& folder) { DesktopActions::openTerminal(folder); },
    };
}

void perform(const Action& action, const ClaudeSession& session, const Actions& actions) {
    switch (action.kind) {
    case Action::Kind::goToTerminal:
        // Each condition is checked again, since the session may have changed after the action was
        // chosen; an empty callback is skipped.
        if (session.terminalPID && actions.focusTerminal) actions.focusTerminal(*session.terminalPID);
        break;
    case Action::Kind::resume: {
        auto invocation = session.resumeInvocation();
        if (invocation && session.sessionID && session.workingDirectory && actions.runInTerminal)
            actions.runInTerminal(*invocation, *session.workingDirectory, "resume-" + *session.sessionID);
        break;
    }
    case Action::Kind::openTerminal:
        if (session.workingDirectory && actions.openTerminal) actions.openTerminal(*session.workingDirectory);
        break;
    }
}

} // namespace ruvo::ClaudeSessionContent
