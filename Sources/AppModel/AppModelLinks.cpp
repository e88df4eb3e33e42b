// Which process rows belong to which Claude session, and what a focus lights up.
#include "AppModel/AppModel.h"

#include <algorithm>

namespace ruvo {
namespace {

// The folder lies in the session's folder: the same text, or below it. Compared exactly.
bool liesIn(const std::string& folder, const std::string& sessionFolder) {
    // Example: "/a/b" lies in "/a", but "/ab" does not, because the next character is not a slash.
    // A session folder stored with a trailing slash matches only itself.
    return folder == sessionFolder || (folder.size() > sessionFolder.size() && folder.starts_with(sessionFolder) &&
                                       folder[sessionFolder.size()] == '/');
}

} // namespace

std::string AppModel::key(const ClaudeSession& session) { return session.linkKey(); }

// The launch folder wins; otherwise the signature folder, with "~" and a leading "~/" expanded
// against homeDirectory_. Example: "~/src" becomes the home folder plus "/src"; "~other" is
// returned as it is.
std::optional<std::string> AppModel::itemFolder(const DetectedItem& item) const {
    if (item.launch) return item.launch->workingDirectory;
    if (!item.signature.workingDirectory) return std::nullopt;
    const std::string& folder = *item.signature.workingDirectory;
    if (folder == "~") return homeDirectory_;
    if (folder.starts_with("~/")) return homeDirectory_ + folder.substr(1);
    return folder;
}

// Rows created by the session are linked whether or not they run; folder links need a running row
// and a session with a folder.
std::vector<AppModel::Link> AppModel::links(const ClaudeSession& session) const {
    const std::string& sessionKey = session.linkKey();
    std::vector<Link> found;
    for (const auto& section : sections_) {
        for (const auto& row : section.rows) {
            if (row.item.claudeSessionID == sessionKey) {
                found.push_back({row, LinkKind::created});
                continue;
            }
            if (!row.isRunning() || !session.workingDirectory) continue;
            auto folder = itemFolder(row.item);
            if (folder && liesIn(*folder, *session.workingDirectory)) found.push_back({row, LinkKind::sameProject});
        }
    }
    // Titles in plain byte order: upper-case letters before lower-case ones.
    std::stable_sort(found.begin(), found.end(), [](const Link& a, const Link& b) {
        // Created links come before same-project links; the stable sort keeps section order among
        // equal titles.
        if (a.kind != b.kind) return a.kind == LinkKind::created;
        return a.row.title < b.row.title;
    });
    return found;
}

// A created link is found even for an inactive session; a folder match takes only active sessions,
// the deepest one winning. Example: sessions in /a and /a/b, item in /a/b/c, gives /a/b.
std::optional<AppModel::SessionLink> AppModel::session(const Row& row) const {
    if (row.item.claudeSessionID) {
        for (const auto& candidate : claudeSessions_)
            if (candidate.linkKey() == *row.item.claudeSessionID) return SessionLink{candidate, LinkKind::created};
    }
    if (!row.isRunning()) return std::nullopt;
    auto folder = itemFolder(row.item);
    if (!folder) return std::nullopt;
    // Every candidate's folder is a leading part of the item's folder, so the longest in bytes is also
    // the longest in characters.
    const ClaudeSession* best = nullptr;
    for (const auto& candidate : claudeSessions_) {
        if (!candidate.isActive() || !candidate.workingDirectory || !liesIn(*folder, *candidate.workingDirectory))
            continue;
        // On equal length the earlier session in claudeSessions_ stays.
        if (!best || candidate.workingDirectory->size() > best->workingDirectory->size()) best = &candidate;
    }
    if (!best) return std::nullopt;
    return SessionLink{*best, LinkKind::sameProject};
}

AppModel::Highlight AppModel::highlighted(const std::optional<LinkFocus>& focus) const {
    if (!focus) return {};
    if (focus->kind == LinkFocus::Kind::item) {
        for (const auto& section : sections_) {
            for (const auto& row : section.rows) {
                if (row.id() != focus->value) continue;
                auto linked = session(row);
                // A row with no session lights nothing, not even itself.
                if (!linked) return {};
                return Highlight{{row.id()}, {linked->session.linkKey()}};
            }
        }
        return {};
    }
    // A session focus lights every linked row and the session itself, even when no rows link; an
    // unknown key lights nothing.
    for (const auto& candidate : claudeSessions_) {
        if (candidate.linkKey() != focus->value) continue;
        Highlight lit;
        for (const auto& link : links(candidate)) lit.rows.insert(link.row.id());
        lit.sessions.insert(focus->value);
        return lit;
    }
    return {};
}

} // namespace ruvo
