#pragma once

#include "AppUI/AppModel.h"
#include "ProcessCore/Claude/ClaudeSession.h"
#include "ProcessCore/Model/DetectedItem.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// Which process rows belong to which Claude session and why, and what a link
// focus lights up. Pure functions over the model's rows and sessions; `home` is
// the user's home folder.
namespace ClaudeLinkQueries {

struct Link {
  AppModel::Row row;
  AppModel::LinkKind kind = AppModel::LinkKind::created;
  bool operator==(const Link &) const = default;
};

struct SessionLink {
  ClaudeSession session;
  AppModel::LinkKind kind = AppModel::LinkKind::created;
  bool operator==(const SessionLink &) const = default;
};

struct Highlight {
  std::set<std::string> rows;     // row ids
  std::set<std::string> sessions; // session keys
  bool operator==(const Highlight &) const = default;
};

// The session's `sessionID`, else its `id`.
std::string key(const ClaudeSession &session);
// The launch spec's folder as it stands, else the signature's with a leading
// "~" expanded.
std::optional<std::string> itemFolder(const DetectedItem &item,
                                      const std::string &home);
// `folder` equals `sessionFolder` or continues it after a "/"; compared
// exactly.
bool liesIn(std::string_view folder, std::string_view sessionFolder);

// Rows the session started (in every phase), then running rows in its folder;
// each kind by title.
std::vector<Link> links(const std::vector<AppModel::Row> &rows,
                        const ClaudeSession &session, const std::string &home);
// The session that started the row; else, for a running row, the active session
// with the longest folder that holds the row's folder.
std::optional<SessionLink>
sessionLinkedTo(const AppModel::Row &row,
                const std::vector<ClaudeSession> &sessions,
                const std::string &home);
Highlight highlighted(const std::optional<AppModel::LinkFocus> &focus,
                      const std::vector<AppModel::Row> &rows,
                      const std::vector<ClaudeSession> &sessions,
                      const std::string &home);

} // namespace ClaudeLinkQueries

} // namespace ruvo
