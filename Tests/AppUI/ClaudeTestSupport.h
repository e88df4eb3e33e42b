#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ClaudeSessionRowView.h"
#include "ProcessCore/Claude/ClaudeSession.h"

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ruvo::testing {

// A process row as the model shows it, with only what the Claude links look at.
struct RowSpec {
    std::string id;
    std::string title;
    AppModel::Phase phase = AppModel::Phase::running();
    std::optional<std::string> launchFolder;
    std::optional<std::string> signatureFolder;
    std::optional<std::string> claudeSessionID;
};

inline AppModel::Row makeRow(const RowSpec& spec) {
    AppModel::Row row;
    row.item.id = spec.id;
    row.item.title = spec.title;
    row.item.signature.category = ProcessCategory{"node"};
    row.item.signature.workingDirectory = spec.signatureFolder;
    if (spec.launchFolder) row.item.launch = LaunchSpec{"npm run dev", *spec.launchFolder, {}, std::nullopt};
    row.item.claudeSessionID = spec.claudeSessionID;
    row.phase = spec.phase;
    row.title = spec.title;
    return row;
}

struct SessionSpec {
    std::string id;
    std::optional<std::string> sessionID;
    std::optional<std::string> folder;
    bool active = true;
    ClaudeSession::State state = ClaudeSession::State::working;
};

inline ClaudeSession makeSession(const SessionSpec& spec) {
    ClaudeSession session(spec.id, spec.state);
    session.sessionID = spec.sessionID;
    session.workingDirectory = spec.folder;
    if (spec.active) session.process = ProcessReference{4242, Date{1000}};
    return session;
}

// Two claude processes in two projects whose transcripts carry one session id, and a session of another id.
inline std::vector<ClaudeSession> twoRunningSessionsOfOneID() {
    ClaudeSession first = makeSession({.id = "s1", .sessionID = "s1", .folder = "/srv/web"});
    first.title = "Fix the login form";
    ClaudeSession second = makeSession({.id = "s1", .sessionID = "s1", .folder = "/srv/api"});
    second.process = ProcessReference{4343, Date{1000}};
    second.state = ClaudeSession::State::waitingForInput;
    second.title = "Write the API docs";
    ClaudeSession other = makeSession({.id = "s2", .sessionID = "s2", .folder = "/srv/styles"});
    other.process = ProcessReference{4444, Date{1000}};
    other.title = "Tidy the styles";
    return {first, second, other};
}

// The titles of the rows that show in the list of active sessions.
inline std::multiset<std::string> activeRowTitles(const std::vector<ClaudeSessionRowView*>& rows) {
    std::multiset<std::string> titles;
    for (auto* row : rows)
        if (row->isVisible() && row->parentWidget()->objectName() == "activeSessions")
            titles.insert(row->titleLine()->text().toStdString());
    return titles;
}

// Whether an opaque pixel of the image lies within `tolerance` (the sum of the channel differences) of `colour`.
inline bool showsColour(const QImage& image, const QColor& colour, int tolerance) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor pixel = image.pixelColor(x, y);
            int distance = std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                           std::abs(pixel.blue() - colour.blue());
            if (distance < tolerance && pixel.alpha() > 200) return true;
        }
    return false;
}

} // namespace ruvo::testing
