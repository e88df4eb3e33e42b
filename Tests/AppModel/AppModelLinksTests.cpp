/*
 * These tests check how the model links shown items to Claude sessions. A link forms either when
 * an item's folder lies within a session's folder, or when an item names a session's key. Focus on
 * a session or on an item turns into a highlight. The helpers build items and sessions with chosen
 * folders, and `show` loads them into a fresh model as one registry snapshot. `linksOf` and
 * `linkedSession` then read the outcome from the session's side and from the row's side.
 * `LinkFocusState` is checked on its own: it tells of a change only when the focus really changes.
 */
#include "AppModel/ModelTestSupport.h"

#include "AppModel/LinkFocusState.h"

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

using LinkFocus = AppModel::LinkFocus;
using LinkKind = AppModel::LinkKind;

class LinksTest : public ModelTest {
protected:
    // A running item whose launch runs in `folder`, or, without a folder, one with no launch spec whose
    // signature folder is `signatureFolder`.
    DetectedItem itemIn(const std::string& name, std::optional<std::string> folder,
                        std::optional<std::string> signatureFolder = std::nullopt) {
        auto item = makeItem(name);
        item.signature.workingDirectory = signatureFolder;
        // The id is taken from the signature, so it must be computed after the signature folder is
        // set; two items that differ only in that folder then get different ids.
        item.id = item.signature.id();
        if (folder)
            item.launch->workingDirectory = *folder;
        else
            item.launch.reset();
        return item;
    }
    ClaudeSession sessionIn(const std::string& id, std::optional<std::string> folder, bool active = true) {
        // Active sessions are `working` and carry a process reference; ended ones have no process.
        // The session key is always "key-" plus the id, which `AppModel::key` returns.
        ClaudeSession session(id, active ? ClaudeSession::State::working : ClaudeSession::State::ended);
        session.sessionID = "key-" + id;
        session.workingDirectory = std::move(folder);
        if (active) session.process = ProcessReference{1000, Date{1'600'000'000}};
        return session;
    }
    void show(std::vector<DetectedItem> items, std::vector<ClaudeSession> sessions) {
        // A new model for each call keeps the loop cases in FolderRules from seeing one another's
        // rows.
        makeModel();
        RegistrySnapshot snapshot;
        snapshot.items = std::move(items);
        snapshot.claudeSessions = std::move(sessions);
        registry->setSnapshot(std::move(snapshot));
        refresh();
    }
    // Keeps the model's order, so tests that compare whole vectors also check the ordering.
    std::vector<std::pair<std::string, LinkKind>> linksOf(const ClaudeSession& session) {
        std::vector<std::pair<std::string, LinkKind>> out;
        for (const auto& link : model->links(session)) out.emplace_back(link.row.title, link.kind);
        return out;
    }
    std::optional<std::string> linkedSession(const std::string& id) {
        // Reports the linked session's plain id, not its key; the row must be shown, since `rowOf`
        // is dereferenced.
        auto linked = model->session(*rowOf(id));
        return linked ? std::optional(linked->session.id) : std::nullopt;
    }
};

// A session's folder links an item when it equals the item's folder or is a whole-component
// ancestor of it, and case matters. For example, "/work/ap" does not hold "/work/app", and "/"
// holds only "/" itself.
TEST_F(LinksTest, FolderRules) {
    struct Case {
        const char* name;
        std::optional<std::string> itemFolder;
        std::optional<std::string> signatureFolder;
        std::string sessionFolder;
        bool linked;
    };
    const Case cases[] = {
        {"the same folder", "/work/app", std::nullopt, "/work/app", true},
        {"below it", "/work/app", std::nullopt, "/work", true},
        {"a longer name is not below", "/work/app", std::nullopt, "/work/ap", false},
        {"root links only itself", "/work", std::nullopt, "/", false},
        {"root itself", "/", std::nullopt, "/", true},
        {"case matters", "/Work/app", std::nullopt, "/work", false},
        {"a signature folder with a tilde", std::nullopt, "~/site", "HOME/site", true},
        {"the home folder itself", std::nullopt, "~", "HOME", true},
        {"no folder at all", std::nullopt, std::nullopt, "/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases written as "HOME…" get the fixture folder's path in place of "HOME", which is
        // where these cases expect "~" in a signature folder to resolve.
        std::string sessionFolder =
            c.sessionFolder.starts_with("HOME") ? folder.path() + c.sessionFolder.substr(4) : c.sessionFolder;
        auto item = itemIn("api", c.itemFolder, c.signatureFolder);
        auto session = sessionIn("s", sessionFolder);
        show({item}, {session});
        // Both sides must agree: the session lists the item exactly when the row names that
        // session.
        EXPECT_EQ(model->links(session).size(), c.linked ? 1u : 0u);
        EXPECT_EQ(linkedSession(item.id), c.linked ? std::optional<std::string>("s") : std::nullopt);
    }
}

// Items whose `claudeSessionID` equals the session key link as created, whatever their folder.
// These come before same-project links, and each group is sorted by title.
TEST_F(LinksTest, CreatedLinksHoldInEveryPhaseAndComeFirst) {
    auto web = itemIn("Web", "/elsewhere");
    web.claudeSessionID = "key-s";
    auto api = itemIn("api", "/elsewhere");
    api.claudeSessionID = "key-s";
    auto near = itemIn("near", "/p/tool");
    auto orphan = itemIn("orphan", "/p/x");
    orphan.claudeSessionID = "key-gone";
    auto session = sessionIn("s", "/p");
    show({web, api, near, orphan}, {session});

    // Created before same-project; titles in plain byte order, so "Web" before "api".
    using Links = std::vector<std::pair<std::string, LinkKind>>;
    EXPECT_EQ(linksOf(session), (Links{{"Web", LinkKind::created},
                                       {"api", LinkKind::created},
                                       {"near", LinkKind::sameProject},
                                       {"orphan", LinkKind::sameProject}}));
    // A row naming a session that is gone falls back to the folder rule.
    EXPECT_EQ(linkedSession(orphan.id), "s");
    // `api` lives in "/elsewhere", outside "/p", so only its created link can account for this
    // kind.
    EXPECT_EQ(model->session(*rowOf(api.id))->kind, LinkKind::created);

    // Stopped: the created links stay, the same-project ones go.
    registry->setItems({});
    refresh();
    EXPECT_EQ(linksOf(session), (Links{{"Web", LinkKind::created}, {"api", LinkKind::created}}));
    EXPECT_EQ(linkedSession(api.id), "s");
    // The row of `near` is still shown, now stopped, but a stopped row keeps no folder link.
    EXPECT_EQ(linkedSession(near.id), std::nullopt);
}

// "inner" at "/p/web" beats "outer" at "/p" because it is closer. "ended" is closer still but
// inactive, so it cannot win. "twin" ties with "inner", and "inner" is expected.
TEST_F(LinksTest, TheClosestActiveSessionWinsARow) {
    auto api = itemIn("api", "/p/web/api");
    auto outer = sessionIn("outer", "/p");
    auto inner = sessionIn("inner", "/p/web");
    auto ended = sessionIn("ended", "/p/web/api", false);
    auto twin = sessionIn("twin", "/p/web");
    show({api}, {outer, ended, inner, twin});

    EXPECT_EQ(linkedSession(api.id), "inner");
    // Every session whose folder holds the row lists it, the ended one included.
    for (const auto& session : {outer, inner, ended}) EXPECT_EQ(model->links(session).size(), 1u) << session.id;

    // Focusing a session lights its rows; focusing the row lights only the session it belongs to.
    EXPECT_EQ(model->highlighted(LinkFocus::session("key-outer")), (AppModel::Highlight{{api.id}, {"key-outer"}}));
    // The row is listed by both "outer" and "inner", yet focusing it lights only "inner", the
    // session that won it.
    EXPECT_EQ(model->highlighted(LinkFocus::item(api.id)), (AppModel::Highlight{{api.id}, {"key-inner"}}));
    EXPECT_EQ(model->highlighted(std::nullopt), AppModel::Highlight{});
    EXPECT_EQ(model->highlighted(LinkFocus::session("key-nobody")), AppModel::Highlight{});
    EXPECT_EQ(model->highlighted(LinkFocus::item("no row")), AppModel::Highlight{});
    // The key is the `sessionID` when one is set; `plain` has none, so its id serves as the key.
    EXPECT_EQ(AppModel::key(outer), "key-outer");
    ClaudeSession plain("plain-id", ClaudeSession::State::working);
    EXPECT_EQ(AppModel::key(plain), "plain-id");
}

// A row that no session holds lights nothing at all, not even the row itself.
TEST_F(LinksTest, FocusingARowOfNoSessionLightsNothing) {
    auto api = itemIn("api", "/q");
    show({api}, {sessionIn("s", "/p")});
    EXPECT_EQ(model->highlighted(LinkFocus::item(api.id)), AppModel::Highlight{});
}

// Equal focus values are not told twice. `item("api")` and `session("api")` count as different
// even though they share a string, so the count goes 1, then 3, then 4.
TEST_F(LinksTest, LinkFocusTellsOnlyOfChanges) {
    coreApplication();
    LinkFocusState state;
    int told = 0;
    QObject::connect(&state, &LinkFocusState::focusChanged, [&] { ++told; });
    EXPECT_EQ(state.focus(), std::nullopt);

    state.setFocus(LinkFocus::item("api"));
    state.setFocus(LinkFocus::item("api"));
    EXPECT_EQ(told, 1);
    state.setFocus(LinkFocus::session("api"));
    state.setFocus(LinkFocus::session("web"));
    EXPECT_EQ(told, 3);
    EXPECT_EQ(state.focus(), LinkFocus::session("web"));
    state.setFocus(std::nullopt);
    state.setFocus(std::nullopt);
    EXPECT_EQ(told, 4);
    EXPECT_EQ(state.focus(), std::nullopt);
}

} // namespace
} // namespace ruvo::testing
