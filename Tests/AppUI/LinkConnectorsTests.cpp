/*
 * Checks LinkConnectors::currentLinks, which turns a link focus into the connector lines between a
 * session row and the item rows linked to it. The fixture builds a model from a registry snapshot
 * with two sessions and five items, and gives every row except "docs" an anchor rectangle. Each
 * case calls currentLinks with a focus and the anchors, then compares the resulting start and end
 * points per row. The expected points are the ones the LinkGeometry layouts produce for those
 * rectangles.
 */
#include "AppUI/Views/LinkConnectors.h"

#include "AppModel/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace ruvo::testing {
namespace {

using Focus = AppModel::LinkFocus;
using Kind = AppModel::LinkKind;
using Layout = LinkGeometry::Layout;

// A 100-wide, 20-high row centred on midY. Its right edge at 100 is why column links end at x 97.
QRectF rowAt(double midY) { return QRectF(0, midY - 10, 100, 20); }

// The links of a focus over a real model: sessions S (in /p) and one keyed by its id (in /q); "api" was started by S,
// "web" and "docs" run in /p, "lone" elsewhere, "queue" in /q.
class LinkConnectorsLinks : public ModelTest {
protected:
    void SetUp() override {
        makeModel();
        // Records each item's id under its name so cases and summary() can refer to rows by name.
        // A startedBy value marks the item as created by that session.
        auto item = [&](const std::string& name, const std::string& folder, std::optional<std::string> startedBy = {}) {
            auto made = makeItem(name);
            made.launch->workingDirectory = folder;
            made.claudeSessionID = std::move(startedBy);
            ids[name] = made.id;
            return made;
        };
        ClaudeSession s("pid-1", ClaudeSession::State::working);
        s.sessionID = "S";
        s.workingDirectory = "/p";
        s.process = ProcessReference{1, Date{}};
        // This session gets no sessionID, so its anchor and focus use its process key "pid-2". The
        // "session keyed by its id" case depends on that.
        ClaudeSession q("pid-2", ClaudeSession::State::working);
        q.workingDirectory = "/q";
        q.process = ProcessReference{2, Date{}};
        RegistrySnapshot snapshot;
        snapshot.items = {item("api", "/p/api", "S"), item("web", "/p/web"), item("docs", "/p/docs"),
                          item("lone", "/elsewhere"), item("queue", "/q/x")};
        snapshot.claudeSessions = {s, q};
        registry->setSnapshot(snapshot);
        // Rebuilds the model from the snapshot set just above, so the links can be looked up from
        // the model.
        refresh();
        anchors = {
            {"session:S", QRectF(300, 100, 120, 40)}, {"session:pid-2", QRectF(300, 200, 120, 40)},
            {"item:" + ids["api"], rowAt(50)},        {"item:" + ids["web"], rowAt(400)},
            {"item:" + ids["lone"], rowAt(10)},       {"item:" + ids["queue"], rowAt(220)},
            // "docs" is in a collapsed section: no anchor.
        };
    }

    // Each link as (row name, start, end).
    std::vector<std::tuple<std::string, QPointF, QPointF>> summary(const std::vector<LinkGeometry::Link>& links) {
        std::vector<std::tuple<std::string, QPointF, QPointF>> out;
        for (const auto& link : links) {
            // A link whose id matches no known item keeps its raw id as its name, so an unexpected
            // link still shows up in the comparison.
            std::string name = link.id;
            for (const auto& [n, id] : ids)
                if (id == link.id) name = n;
            out.emplace_back(name, link.start, link.end);
        }
        return out;
    }

    std::map<std::string, std::string> ids;
    LinkGeometry::Anchors anchors;
};

TEST_F(LinkConnectorsLinks, FollowTheFocusAndDropOnlyWhatAMissingPieceCarries) {
    using Summary = std::vector<std::tuple<std::string, QPointF, QPointF>>;
    struct Case {
        std::string name;
        std::optional<Focus> focus;
        Summary expected;
    };
    // Session S at (300, 100, 120, 40) has its middle at y 120. Two anchored rows give an inset of
    // min(0.25 × 40, 8) = 8, so the starts are y 108 and y 132 at x 300 + 3. Each end is x 97 at
    // the row's middle.
    const std::vector<Case> cases = {
        {"no focus", std::nullopt, {}},
        // Three linked rows, one without an anchor: spread as for two.
        {"session", Focus::session("S"), {{"api", {303, 108}, {97, 50}}, {"web", {303, 132}, {97, 400}}}},
        {"session keyed by its id", Focus::session("pid-2"), {{"queue", {303, 220}, {97, 220}}}},
        {"unknown session", Focus::session("T"), {}},
        {"item created by a session", Focus::item(ids["api"]), {{"api", {303, 120}, {97, 50}}}},
        {"item in a session's project", Focus::item(ids["web"]), {{"web", {303, 120}, {97, 400}}}},
        {"item of no session", Focus::item(ids["lone"]), {}},
        {"item without an anchor", Focus::item(ids["docs"]), {}},
        {"unknown item", Focus::item("gone"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(summary(LinkConnectors::currentLinks(Layout::columns, c.focus, anchors, *model)), c.expected)
            << c.name;
    // Checks the link kind as well as the points: "web" is linked only because it shares the /p
    // folder, not because S started it.
    auto project = LinkConnectors::currentLinks(Layout::columns, Focus::item(ids["web"]), anchors, *model);
    ASSERT_EQ(project.size(), 1u);
    EXPECT_EQ(project[0].kind, Kind::sameProject);
}

TEST_F(LinkConnectorsLinks, MissingSessionAnchorDrawsNothing) {
    // With no anchor for S, both layouts return nothing, even though the linked rows still have
    // anchors.
    anchors.erase("session:S");
    EXPECT_TRUE(LinkConnectors::currentLinks(Layout::columns, Focus::session("S"), anchors, *model).empty());
    EXPECT_TRUE(LinkConnectors::currentLinks(Layout::stacked, Focus::item(ids["api"]), anchors, *model).empty());
}

TEST_F(LinkConnectorsLinks, StackedLayoutGivesTheStackedLinks) {
    auto links = LinkConnectors::currentLinks(Layout::stacked, Focus::session("S"), anchors, *model);
    // The entries are in the order the stacked layout receives them, so the whole link list must
    // match stackedLinks exactly.
    std::vector<LinkGeometry::Entry> entries = {{rowAt(50), Kind::created, ids["api"]},
                                                {rowAt(400), Kind::sameProject, ids["web"]}};
    EXPECT_EQ(links, LinkGeometry::stackedLinks(anchors.at("session:S"), entries));
}

} // namespace
} // namespace ruvo::testing
