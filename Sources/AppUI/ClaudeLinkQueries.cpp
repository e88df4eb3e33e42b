/*
 * Matches process rows to Claude sessions in two ways: a row whose stored session ID equals a
 * session's key was created by it, and a running row whose folder equals or lies under the
 * session's folder shares its project. links goes from one session to its rows, and
 * sessionLinkedTo goes from one row to at most one session. highlighted turns a focus on either
 * side into the sets of row ids and session keys to light. Row folders come from itemFolder, which
 * expands only a leading "~".
 */
#include "AppUI/ClaudeLinkQueries.h"

#include <algorithm>

namespace ruvo::ClaudeLinkQueries {

std::string key(const ClaudeSession &session) {
  // A session that has a sessionID is matched by that alone; its id counts only when sessionID is
  // empty.
  return session.sessionID ? *session.sessionID : session.id;
}

std::optional<std::string> itemFolder(const DetectedItem &item,
                                      const std::string &home) {
  // A launch spec's folder wins and is returned unexpanded, even when it begins with "~".
  if (item.launch)
    return item.launch->workingDirectory;
  const auto &folder = item.signature.workingDirectory;
  if (!folder)
    return std::nullopt;
  // Signatures write the home folder as "~" only at a path boundary; nothing
  // else is expanded.
  if (*folder == "~")
    return home;
  // E.g. "~/src" with home "/h" gives "/h/src"; "~other" matches neither case and is returned
  // unchanged.
  if (folder->starts_with("~/"))
    return home + folder->substr(1);
  return folder;
}

bool liesIn(std::string_view folder, std::string_view sessionFolder) {
  if (folder == sessionFolder)
    return true;
  // The length check keeps the index in range, and the "/" check stops "/a/bc" from counting as
  // lying in "/a/b".
  return folder.size() > sessionFolder.size() &&
         folder.starts_with(sessionFolder) &&
         folder[sessionFolder.size()] == '/';
}

std::vector<Link> links(const std::vector<AppModel::Row> &rows,
                        const ClaudeSession &session, const std::string &home) {
  std::string sessionKey = key(session);
  std::vector<Link> result;
  for (const auto &row : rows) {
    // A matching claim is tested first, so such a row is a created link even when it is not
    // running, and it is never also listed as sameProject.
    if (row.item.claudeSessionID && *row.item.claudeSessionID == sessionKey) {
      result.push_back({row, AppModel::LinkKind::created});
    } else if (row.isRunning() && session.workingDirectory) {
      auto folder = itemFolder(row.item, home);
      if (folder && liesIn(*folder, *session.workingDirectory))
        result.push_back({row, AppModel::LinkKind::sameProject});
    }
  }
  // Created links sort before sameProject ones, then each kind by title; stable_sort keeps the
  // rows' input order among equal titles.
  std::stable_sort(result.begin(), result.end(),
                   [](const Link &a, const Link &b) {
                     if (a.kind != b.kind)
                       return a.kind == AppModel::LinkKind::created;
                     return a.row.title < b.row.title;
                   });
  return result;
}

std::optional<SessionLink>
sessionLinkedTo(const AppModel::Row &row,
                const std::vector<ClaudeSession> &sessions,
                const std::string &home) {
  // A claim counts only if the claimed session is in the list; otherwise the row falls through to
  // the folder match.
  if (const auto &claimed = row.item.claudeSessionID) {
    for (const auto &session : sessions)
      if (key(session) == *claimed)
        return SessionLink{session, AppModel::LinkKind::created};
  }
  if (!row.isRunning())
    return std::nullopt;
  auto folder = itemFolder(row.item, home);
  if (!folder)
    return std::nullopt;
  // E.g. a row in "/p/app/web" with active sessions in "/p" and "/p/app" picks "/p/app"; because
  // the comparison is strict, the first of two equally long folders wins.
  const ClaudeSession *best = nullptr;
  for (const auto &session : sessions) {
    if (!session.isActive() || !session.workingDirectory ||
        !liesIn(*folder, *session.workingDirectory))
      continue;
    // Every candidate's folder is a prefix of the row's, so a longer one is
    // longer in characters too.
    if (!best ||
        session.workingDirectory->size() > best->workingDirectory->size())
      best = &session;
  }
  if (!best)
    return std::nullopt;
  return SessionLink{*best, AppModel::LinkKind::sameProject};
}

Highlight highlighted(const std::optional<AppModel::LinkFocus> &focus,
                      const std::vector<AppModel::Row> &rows,
                      const std::vector<ClaudeSession> &sessions,
                      const std::string &home) {
  if (!focus)
    return {};
  // Item focus lights the row and its single linked session, or nothing when the row is unknown or
  // unlinked.
  if (focus->kind == AppModel::LinkFocus::Kind::item) {
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto &r) {
      return r.id() == focus->value;
    });
    if (row == rows.end())
      return {};
    auto linked = sessionLinkedTo(*row, sessions, home);
    if (!linked)
      return {};
    return {{row->id()}, {key(linked->session)}};
  }
  auto session =
      std::find_if(sessions.begin(), sessions.end(),
                   [&](const auto &s) { return key(s) == focus->value; });
  if (session == sessions.end())
    return {};
  // Session focus lights the session even when no row links to it; an unknown key lights nothing
  // at all.
  Highlight result;
  for (const auto &link : links(rows, *session, home))
    result.rows.insert(link.row.id());
  result.sessions.insert(focus->value);
  return result;
}

} // namespace ruvo::ClaudeLinkQueries
