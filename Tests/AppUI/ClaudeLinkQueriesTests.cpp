/*
 * Tests the pure queries that tie model rows to Claude sessions: folder containment at path
 * boundaries, the folder a row counts as, a session's ordered links, the one session a row belongs
 * to, and what a focus highlights. makeRow takes id, title, phase, launch folder, signature folder
 * and the id of the session that started the row. The home folder is fixed, so tilde expansion is
 * predictable. summary reduces links to (row id, kind) pairs so a whole ordered result compares at
 * once.
 */
#include "AppUI/ClaudeLinkQueries.h"

#include "ClaudeTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

using Kind = AppModel::LinkKind;
using Focus = AppModel::LinkFocus;
using Phase = AppModel::Phase;
namespace Q = ClaudeLinkQueries;

const std::string home = "/home/al";

// Keeps order, so the expectations check sorting as well as membership.
std::vector<std::pair<std::string, Kind>>
summary(const std::vector<Q::Link> &links) {
  std::vector<std::pair<std::string, Kind>> out;
  for (const auto &link : links)
    out.emplace_back(link.row.id(), link.kind);
  return out;
}

// A session folder holds a folder only when it is a prefix ending at a '/' or at the end. So
// "/work/ap" does not hold "/work/app", a trailing slash on the session folder matches nothing,
// case counts, and "/" holds only "/" itself.
TEST(ClaudeLinkQueries, FolderLiesInASessionFolderOnlyAtAPathBoundary) {
  struct Case {
    const char *folder;
    const char *session;
    bool liesIn;
  };
  const Case cases[] = {
      {"/work/app", "/work/app", true},
      {"/work/app", "/work", true},
      {"/work/app", "/work/ap", false},
      {"/work/app/x", "/work/app", true},
      {"/", "/", true},
      {"/work", "/", false},
      {"/work/app", "/work/app/", false},
      {"/Work/app", "/work", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Q::liesIn(c.folder, c.session), c.liesIn)
        << c.folder << " in " << c.session;
}

// The launch folder wins and is never expanded; only a signature "~" or "~/…" takes the home
// folder, while "~bob/…" stays as written.
TEST(ClaudeLinkQueries,
     ItemFolderPrefersTheLaunchFolderAndExpandsOnlyAHomeTilde) {
  struct Case {
    std::optional<std::string> launch;
    std::optional<std::string> signature;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"/srv/api", "~/other", "/srv/api"},
      {"~/raw", std::nullopt, "~/raw"}, // a launch folder is taken as it stands
      {std::nullopt, "~/site", "/home/al/site"},
      {std::nullopt, "~", "/home/al"},
      {std::nullopt, "~bob/site", "~bob/site"},
      {std::nullopt, "/opt/x", "/opt/x"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto &c : cases) {
    auto row = makeRow(
        {"a", "a", Phase::running(), c.launch, c.signature, std::nullopt});
    EXPECT_EQ(Q::itemFolder(row.item, home), c.folder);
  }
}

// Created links come first, in every phase, sorted by title: a, b, c. Then come same-project
// links, running rows only, by title: m, n, z. "other-session" was started by T, yet it counts
// here by folder. The stopped project row and the row under /q drop out.
TEST(ClaudeLinkQueries,
     CreatedLinksHoldInEveryPhaseAndProjectLinksOnlyWhileRunning) {
  auto session = makeSession({"pid-1", "S", "/p"});
  std::vector<AppModel::Row> rows = {
      makeRow({"started-stopped", "b", Phase::stopped(), "/elsewhere",
               std::nullopt, "S"}),
      makeRow({"started-starting", "c", Phase::starting(Date{5}), std::nullopt,
               std::nullopt, "S"}),
      makeRow({"started-stopping", "a", Phase::stopping(Date{5}), std::nullopt,
               std::nullopt, "S"}),
      makeRow({"project-running", "z", Phase::running(), "/p/web", std::nullopt,
               std::nullopt}),
      makeRow({"project-stopped", "y", Phase::stopped(), "/p/web", std::nullopt,
               std::nullopt}),
      makeRow({"project-by-signature", "m", Phase::running(), std::nullopt,
               "/p", std::nullopt}),
      makeRow(
          {"other-session", "n", Phase::running(), "/p", std::nullopt, "T"}),
      makeRow(
          {"outside", "o", Phase::running(), "/q", std::nullopt, std::nullopt}),
  };
  std::vector<std::pair<std::string, Kind>> expected = {
      {"started-stopping", Kind::created},
      {"started-stopped", Kind::created},
      {"started-starting", Kind::created},
      {"project-by-signature", Kind::sameProject},
      {"other-session", Kind::sameProject},
      {"project-running", Kind::sameProject},
  };
  // Rows are given out of title order, so the expected list also proves sorting.
  EXPECT_EQ(summary(Q::links(rows, session, home)), expected);
}

TEST(ClaudeLinkQueries,
     LinksSortByTitleInPlainCharacterOrderAndKeepDisplayOrderForEqualTitles) {
  auto session = makeSession({"S", std::nullopt, std::nullopt});
  std::vector<AppModel::Row> rows = {
      makeRow({"1", "api", Phase::running(), std::nullopt, std::nullopt, "S"}),
      makeRow({"2", "Web", Phase::running(), std::nullopt, std::nullopt, "S"}),
      makeRow({"3", "api", Phase::stopped(), std::nullopt, std::nullopt, "S"}),
      makeRow({"4", "Ápi", Phase::stopped(), std::nullopt, std::nullopt, "S"}),
  };
  std::vector<std::pair<std::string, Kind>> expected = {{"2", Kind::created},
                                                        {"1", Kind::created},
                                                        {"3", Kind::created},
                                                        {"4", Kind::created}};
  EXPECT_EQ(summary(Q::links(rows, session, home)), expected);
}

// A listed starting session claims the row in any state, even when ended, as with h. Otherwise
// only a running row is matched, to the deepest active session holding its folder. Ended E never
// wins that way, and between W and W2 at equal depth the first listed, W, wins. An unknown
// starter, as in f, falls through to the folder rule.
TEST(ClaudeLinkQueries,
     ARowBelongsToTheSessionThatStartedItElseToTheDeepestActiveProject) {
  std::vector<ClaudeSession> sessions = {
      makeSession({"pid-1", "P", "/p"}),
      makeSession({"pid-2", "W", "/p/web"}),
      makeSession(
          {"pid-3", "E", "/p/web/api", false}), // ended: never wins by project
      makeSession({"pid-4", "W2", "/p/web"}),   // as long as W, but later
      makeSession({"pid-5", std::nullopt, std::nullopt}), // keyed by its id
  };
  struct Case {
    AppModel::Row row;
    std::optional<std::pair<std::string, Kind>> expected;
  };
  const Case cases[] = {
      {runningRow("a", "/p/web/api"),
       std::pair<std::string, Kind>{"W", Kind::sameProject}},
      {runningRow("b", "/p/docs"),
       std::pair<std::string, Kind>{"P", Kind::sameProject}},
      {runningRow("c", "/q"), std::nullopt},
      {runningRow("d", "/p/web/api", "P"),
       std::pair<std::string, Kind>{"P", Kind::created}},
      {runningRow("e", "/p", "pid-5"),
       std::pair<std::string, Kind>{"pid-5", Kind::created}},
      // A session that is no longer listed: the project rule decides.
      {runningRow("f", "/p/web", "gone"),
       std::pair<std::string, Kind>{"W", Kind::sameProject}},
      {makeRow({"g", "g", Phase::stopped(), "/p", std::nullopt, std::nullopt}),
       std::nullopt},
      {makeRow({"h", "h", Phase::stopped(), "/p", std::nullopt, "E"}),
       std::pair<std::string, Kind>{"E", Kind::created}},
      {makeRow({"i", "i", Phase::running(), std::nullopt, std::nullopt,
                std::nullopt}),
       std::nullopt},
  };
  for (const auto &c : cases) {
    auto linked = Q::sessionLinkedTo(c.row, sessions, home);
    std::optional<std::pair<std::string, Kind>> got;
    if (linked)
      got = std::pair{Q::key(linked->session), linked->kind};
    EXPECT_EQ(got, c.expected) << c.row.id();
  }
}

// An empty focus, an unknown session or an unknown item all give an empty highlight. Focusing a
// row lights that row and the session it belongs to.
TEST(ClaudeLinkQueries, HighlightOfAFocus) {
  std::vector<ClaudeSession> sessions = {makeSession({"pid-1", "P", "/p"}),
                                         makeSession({"pid-2", "W", "/p/web"})};
  std::vector<AppModel::Row> rows = {runningRow("api", "/p/web/api"),
                                     runningRow("lone", "/q"),
                                     runningRow("docs", "/p/docs")};
  struct Case {
    std::optional<Focus> focus;
    Q::Highlight expected;
  };
  const Case cases[] = {
      {std::nullopt, {}},
      // Focusing the outer session lights the row that belongs to the inner one
      // too.
      {Focus::session("P"), {{"api", "docs"}, {"P"}}},
      {Focus::session("W"), {{"api"}, {"W"}}},
      {Focus::session("nobody"), {}},
      {Focus::item("api"), {{"api"}, {"W"}}},
      // A row of no session lights nothing, not even itself.
      {Focus::item("lone"), {}},
      {Focus::item("missing"), {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Q::highlighted(c.focus, rows, sessions, home), c.expected);
}

// A root session holds only rows whose folder is exactly "/", not "/usr". A "~/site" signature
// expands against the home folder and so falls under a session in /home/al/site.
TEST(ClaudeLinkQueries,
     RootSessionFolderHoldsOnlyTheRootAndHomeSignaturesExpand) {
  auto root = makeSession({"R", std::nullopt, "/"});
  std::vector<AppModel::Row> rows = {
      runningRow("root", "/"), runningRow("usr", "/usr"),
      makeRow({"site", "site", Phase::running(), std::nullopt, "~/site",
               std::nullopt})};
  EXPECT_EQ(
      summary(Q::links(rows, root, home)),
      (std::vector<std::pair<std::string, Kind>>{{"root", Kind::sameProject}}));
  auto site = makeSession({"H", std::nullopt, "/home/al/site"});
  EXPECT_EQ(
      summary(Q::links(rows, site, home)),
      (std::vector<std::pair<std::string, Kind>>{{"site", Kind::sameProject}}));
}

} // namespace
} // namespace ruvo::testing
