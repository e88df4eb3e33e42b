/*
 * Tests the presentation helpers behind a Claude session row and its expanded panel: the status
 * line, the count of running processes the session started, glyph phase, title and expansion key,
 * link lighting, legend and hover focus, row fill, the facts panel, and the single action offered
 * with how perform hands it to desktop callbacks. session builds a pid-7 session with a fixed
 * session id in /work/shop, active unless ended. link makes a row with only an id, a kind and a
 * phase that defaults to running.
 */
#include "AppUI/Views/ClaudeSessionContent.h"

#include "AppUI/Views/LinkLegend.h"
#include "ClaudeTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

using namespace ClaudeSessionContent;
using State = ClaudeSession::State;
using Kind = AppModel::LinkKind;
using Focus = AppModel::LinkFocus;
using Phase = AppModel::Phase;

// A fixed "now" keeps every relative age in these tests deterministic.
const Date now{1'749'581'130.0};
const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";

ClaudeSession session(State state, std::optional<Date> lastActivity = std::nullopt,
                      std::optional<std::string> folder = "/work/shop") {
    // The session counts as active in every state except ended.
    auto s = makeSession({"pid-7", uuid, folder, state != State::ended, state});
    s.lastActivity = lastActivity;
    return s;
}

AppModel::Link link(const std::string& id, Kind kind, Phase phase = Phase::running()) {
    return {makeRow({id, id, phase, std::nullopt, std::nullopt, std::nullopt}), kind};
}

// A waiting session shows its age only once a full minute has passed: 59.9 s shows none, 60 s
// shows "1 min" and 120 s shows "2 min". A working session shows no age even at ten minutes. Only
// needsApproval warns. An ended session shows its age alone, or "ended" when the age is unknown.
// The project is the folder's last component, "shop", and a count of 0 gives empty text.
TEST(ClaudeSessionContent, StatusLinePerState) {
    struct Case {
        State state;
        std::optional<Date> lastActivity;
        std::string portuguese;
        std::string english;
        bool warning;
    };
    const Case cases[] = {
        {State::working, now.adding(-600), "trabalhando", "working", false},
        {State::needsApproval, std::nullopt, "precisa de aprovação", "needs approval", true},
        {State::waitingForInput, now.adding(-30), "esperando você", "waiting for you", false},
        {State::waitingForInput, now.adding(-59.9), "esperando você", "waiting for you", false},
        {State::waitingForInput, now.adding(-60), "esperando você · há 1 min", "waiting for you · 1 min ago", false},
        {State::waitingForInput, now.adding(-120), "esperando você · há 2 min", "waiting for you · 2 min ago", false},
        {State::waitingForInput, std::nullopt, "esperando você", "waiting for you", false},
        {State::ended, now.adding(-3 * 3600), "há 3 h", "3 h ago", false},
        {State::ended, std::nullopt, "encerrada", "ended", false},
    };
    for (const auto& c : cases) {
        auto line = statusLine(session(c.state, c.lastActivity), 0, now, Language::portuguese);
        EXPECT_EQ(line.project, "shop");
        EXPECT_EQ(line.stateText, c.portuguese);
        EXPECT_EQ(line.stateIsWarning, c.warning) << c.portuguese;
        EXPECT_EQ(line.countText, "");
        EXPECT_EQ(statusLine(session(c.state, c.lastActivity), 0, now, Language::english).stateText, c.english);
    }
}

TEST(ClaudeSessionContent, StatusLineCountsRunningStartedProcessesOnly) {
    struct Case {
        std::vector<AppModel::Link> links;
        int count;
        std::string toolTip;
        std::string englishToolTip;
    };
    const Case cases[] = {
        {{}, 0, "", ""},
        {{link("a", Kind::created)}, 1, "1 processo iniciado por esta sessão", "1 process started by this session"},
        {{link("a", Kind::created), link("b", Kind::created, Phase::stopped()), link("c", Kind::sameProject),
          link("d", Kind::created, Phase::starting(Date{1}))},
         1,
         "1 processo iniciado por esta sessão",
         "1 process started by this session"},
        {{link("a", Kind::created), link("b", Kind::created), link("c", Kind::created)},
         3,
         "3 processos iniciados por esta sessão",
         "3 processes started by this session"},
        {{link("c", Kind::sameProject)}, 0, "", ""},
    };
    for (const auto& c : cases) {
        // Only created links that are running count. In the mixed case, stopped b, same-project c
        // and starting d all drop out, leaving 1.
        int count = createdCount(c.links);
        EXPECT_EQ(count, c.count);
        auto line = statusLine(session(State::working), count, now, Language::portuguese);
        EXPECT_EQ(line.countText, c.count ? std::to_string(c.count) : "");
        EXPECT_EQ(line.countToolTip, c.toolTip);
        // The tooltip switches between singular and plural in both languages, and is empty for a
        // count of zero.
        EXPECT_EQ(statusLine(session(State::working), count, now, Language::english).countToolTip, c.englishToolTip);
    }
}

TEST(ClaudeSessionContent, GlyphPhaseTitleAndExpansionKey) {
    EXPECT_EQ(glyphPhase(State::working), GlyphPhase::running());
    EXPECT_EQ(glyphPhase(State::needsApproval), GlyphPhase::idle());
    EXPECT_EQ(glyphPhase(State::waitingForInput), GlyphPhase::idle());
    EXPECT_EQ(glyphPhase(State::ended), GlyphPhase::stopped());

    // Waiting for approval and waiting for input share the idle glyph.
    auto titled = session(State::working);
    titled.title = "<b>Fix & ship</b>";
    // A title is returned raw, markup included; without one, the folder's last component is used,
    // then "Claude".
    EXPECT_EQ(title(titled), "<b>Fix & ship</b>");
    EXPECT_EQ(title(session(State::working)), "shop");
    EXPECT_EQ(title(session(State::working, std::nullopt, std::nullopt)), "Claude");

    // The expansion key uses the id, the link key the session id.
    EXPECT_EQ(expansionKey(titled), "claude:pid-7");
    EXPECT_TRUE(isExpanded(std::string("claude:pid-7"), titled));
    EXPECT_FALSE(isExpanded(std::string("claude:" + uuid), titled));
    EXPECT_FALSE(isExpanded(std::nullopt, titled));
}

// A link is lit when the focus comes from elsewhere and the highlight's sessions include this key.
// The session's own focus never lights it.
TEST(ClaudeSessionContent, LinkLightingLegendAndHoverFocus) {
    const std::string key = "S";
    AppModel::Highlight mine{{"api"}, {"S"}};
    AppModel::Highlight other{{"web"}, {"T"}};
    EXPECT_TRUE(isLinkLit(Focus::item("api"), mine, key));
    EXPECT_FALSE(isLinkLit(Focus::item("web"), other, key));
    EXPECT_FALSE(isLinkLit(Focus::session("S"), mine,
                           key)); // its own focus never lights the row
    EXPECT_FALSE(isLinkLit(std::nullopt, {}, key));

    std::vector<AppModel::Link> mixed = {link("a", Kind::created), link("b", Kind::sameProject)};
    std::vector<AppModel::Link> two = {link("a", Kind::created), link("b", Kind::created)};
    // The legend appears only while this session holds the focus and its links need one: two
    // created links alone do not.
    EXPECT_TRUE(showsLegend(Focus::session("S"), key, mixed));
    EXPECT_FALSE(showsLegend(Focus::session("S"), key, two));
    EXPECT_FALSE(showsLegend(Focus::session("T"), key, mixed));
    EXPECT_FALSE(showsLegend(Focus::item("a"), key, mixed));

    struct Hover {
        bool entered;
        std::optional<Focus> current;
        std::optional<Focus> after;
    };
    // Entering always takes the focus for this session. Leaving clears it only if the focus is
    // still this session's, so a focus taken meanwhile by another row or an item survives.
    const Hover hovers[] = {
        {true, std::nullopt, Focus::session("S")},         {true, Focus::session("T"), Focus::session("S")},
        {true, Focus::item("api"), Focus::session("S")},   {false, Focus::session("S"), std::nullopt},
        {false, Focus::session("T"), Focus::session("T")}, // another row took the focus meanwhile
        {false, Focus::item("api"), Focus::item("api")},   {false, std::nullopt, std::nullopt},
    };
    for (const auto& h : hovers) EXPECT_EQ(focusAfterHover(h.entered, h.current, key), h.after);

    // Arguments are linked, expanded, hovered, and the fill follows that priority: linked over
    // expanded over hovered.
    EXPECT_EQ(rowFill(true, true, true), Look::RowFill::linked);
    EXPECT_EQ(rowFill(false, true, true), Look::RowFill::expanded);
    EXPECT_EQ(rowFill(false, false, true), Look::RowFill::hovered);
    EXPECT_EQ(rowFill(false, false, false), Look::RowFill::none);
}

// A legend is needed when both kinds appear, or when there are more than two links of one kind.
TEST(ClaudeSessionContent, LegendIsNeededForBothKindsOrMoreThanTwoLinks) {
    struct Case {
        std::vector<AppModel::Link> links;
        bool needed;
    };
    const Case cases[] = {
        {{}, false},
        {{link("a", Kind::created)}, false},
        {{link("a", Kind::created), link("b", Kind::created)}, false},
        {{link("a", Kind::sameProject), link("b", Kind::sameProject)}, false},
        {{link("a", Kind::created), link("b", Kind::sameProject)}, true},
        {{link("a", Kind::created), link("b", Kind::created), link("c", Kind::created)}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(LinkLegend::isNeeded(c.links), c.needed) << c.links.size();
}

// Home becomes "~" only at a path boundary: "/home/alex" and "/srv/home/al" are left as they are.
TEST(ClaudeSessionContent, FolderFactWritesHomeAsTildeOnlyAtAPathBoundary) {
    struct Case {
        std::optional<std::string> folder;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        {"/home/al", "~"},
        {"/home/al/shop", "~/shop"},
        {"/home/alex/app", "/home/alex/app"},
        {"/srv/home/al", "/srv/home/al"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto s = session(State::working, std::nullopt, c.folder);
        EXPECT_EQ(facts(s, {}, now, Language::portuguese, DisplayLocale::of(Language::portuguese), "/home/al").folder,
                  c.shown);
    }
}

TEST(ClaudeSessionContent, FactsShowActivityTokensAndTheLinkedRowsInTheModelsOrder) {
    const auto locale = DisplayLocale::of(Language::english);
    auto bare = session(State::ended, std::nullopt, std::nullopt);
    // A session with no folder, activity, tokens or links yields entirely empty facts.
    EXPECT_EQ(facts(bare, {}, now, Language::english, locale, "/home/al"), Facts{});

    auto full = session(State::working, now.adding(-7200));
    full.tokens = 1'234;
    std::vector<AppModel::Link> links = {link("b", Kind::created), link("a", Kind::created, Phase::stopped()),
                                         link("c", Kind::sameProject)};
    // Two hours of age gives "2 h ago" and 1234 tokens gives "1.2K". Created links fill "started"
    // in the given order, stopped ones included, and same-project links fill "project".
    auto shown = facts(full, links, now, Language::english, locale, "/home/al");
    EXPECT_EQ(shown.activity, "2 h ago");
    EXPECT_EQ(shown.tokens, "1.2K");
    ASSERT_EQ(shown.started.size(), 2u);
    EXPECT_EQ(shown.started[0].id(), "b");
    EXPECT_EQ(shown.started[1].id(),
              "a"); // a stopped started row is still listed
    ASSERT_EQ(shown.project.size(), 1u);
    EXPECT_EQ(shown.project[0].id(), "c");

    // Zero tokens shows nothing, while a single token is written plainly.
    for (auto [tokens, fact] : {std::pair<int64_t, std::optional<std::string>>{0, std::nullopt}, {1, "1"}}) {
        full.tokens = tokens;
        EXPECT_EQ(facts(full, {}, now, Language::english, locale, "/home/al").tokens, fact);
    }
}

TEST(ClaudeSessionContent, OneActionFitsTheSession) {
    struct Case {
        std::string name;
        bool active;
        std::optional<int32_t> terminal;
        std::optional<std::string> sessionID;
        std::optional<std::string> folder;
        std::optional<Action::Kind> action;
    };
    // An active session with a terminal pid gets goToTerminal even without a folder; without a
    // terminal it gets openTerminal, which needs a folder. An ended session resumes only with a
    // UUID-shaped session id and a folder, even if a terminal pid is set. Otherwise it falls back
    // to openTerminal, or to nothing when there is no folder.
    const Case cases[] = {
        {"active with a terminal", true, 900, uuid, "/w", Action::Kind::goToTerminal},
        {"active with a terminal, no folder", true, 900, uuid, std::nullopt, Action::Kind::goToTerminal},
        {"active without a terminal", true, std::nullopt, uuid, "/w", Action::Kind::openTerminal},
        {"ended and resumable", false, 900, uuid, "/w", Action::Kind::resume},
        {"ended without a UUID", false, std::nullopt, "not-a-uuid", "/w", Action::Kind::openTerminal},
        {"ended without a session id", false, std::nullopt, std::nullopt, "/w", Action::Kind::openTerminal},
        {"ended resumable without a folder", false, std::nullopt, uuid, std::nullopt, std::nullopt},
        {"nothing known", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto s = makeSession({"pid-7", c.sessionID, c.folder, c.active, State::working});
        s.terminalPID = c.terminal;
        auto chosen = action(s);
        EXPECT_EQ(chosen ? std::optional(chosen->kind) : std::nullopt, c.action) << c.name;
    }
    EXPECT_EQ(action(session(State::working)), (Action{Action::Kind::openTerminal, "Terminal", "terminal"}));
    auto resumable = makeSession({"pid-7", uuid, "/w", false, State::ended});
    EXPECT_EQ(action(resumable), (Action{Action::Kind::resume, "Retomar sessão", "arrow.uturn.backward"}));
    // Giving the ended session a process reference and a terminal pid turns its choice from resume
    // to goToTerminal.
    resumable.process = ProcessReference{1, Date{}};
    resumable.terminalPID = 5;
    EXPECT_EQ(action(resumable), (Action{Action::Kind::goToTerminal, "Ir para o terminal", "macwindow"}));
}

TEST(ClaudeSessionContent, ActionsReachTheDesktopWithTheirArguments) {
    std::vector<std::string> calls;
    // The three callbacks, in order: focus a terminal by pid, run a command in a folder under a
    // name, and open a folder.
    Actions actions{
        [&](int32_t pid) { calls.push_back("focus " + std::to_string(pid)); },
        [&](const std::string& command, const std::string& folder, const std::string& name) {
            calls.push_back("run " + command + " | " + folder + " | " + name);
        },
        [&](const std::string& folder) { calls.push_back("open " + folder); },
    };
    auto active = makeSession({"pid-7", uuid, "/w", true});
    active.terminalPID = 900;
    perform(*action(active), active, actions);
    auto ended = makeSession({"pid-8", uuid, "/w/shop", false, State::ended});
    perform(*action(ended), ended, actions);
    auto plain = makeSession({"pid-9", std::nullopt, "/w", true});
    perform(*action(plain), plain, actions);
    // Resuming runs "claude --resume" with the session id in the session's folder, under the name
    // "resume-" plus the id; openTerminal only opens the folder.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "focus 900", "run claude --resume " + uuid + " | /w/shop | resume-" + uuid, "open /w"}));
}

} // namespace
} // namespace ruvo::testing
