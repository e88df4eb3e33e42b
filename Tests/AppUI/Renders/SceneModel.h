#pragma once

// The worlds that render states show over a real model: items, Claude sessions, stored groups and plan usage,
// fed to the model through a scripted registry on a virtual clock that stands at `now`.

#include "AppModel/AppModel.h"
#include "AppModel/ScriptedRegistry.h"
#include "AppModel/VirtualClock.h"
#include "Persistence/Store.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ruvo::renders {

inline constexpr double now = 1'750'000'000;

// The world a scene shows: its items, Claude sessions, stored groups and plan usage.
struct Scene {
    std::vector<DetectedItem> running;
    std::vector<DetectedItem> pinned; // stopped items the user keeps
    std::vector<ItemGroup> groups;
    std::vector<ClaudeSession> sessions;
    ClaudeTokenLedger::Totals tokens{};
    std::optional<ClaudePlanUsage> plan;
    std::set<std::string> collapsed;
    std::vector<HistoryEntry> history;          // items seen on earlier days, for the pin suggestion
    std::string addItemShortcut = "Ctrl+Alt+P"; // empty without a binding
};

DetectedItem item(const std::string& title, const char* category, const std::string& folder, uint16_t port, int32_t pid,
                  double age, std::optional<std::string> session = std::nullopt);
DetectedItem stoppedItem(const std::string& title, const char* category, const std::string& folder);
ClaudeSession session(const std::string& id, ClaudeSession::State state, const std::string& title,
                      const std::string& folder, bool active, int64_t tokens);

// Nine running items in four sections, three stopped pins, two groups, two working sessions and the plan's usage.
Scene typicalDay();
// The typical day with thirty more services and an ended session; the Kubernetes section collapsed.
Scene crowdedDay();
// The typical day with a second claude process in another project whose transcript carries the shop session's id.
Scene sessionsOfOneID();
// Only ended Claude sessions: they are the recent list, titled as the only one.
std::vector<ClaudeSession> endedSessions();

// The model of a scene, presented, refreshed once (and its plan fetched), with its files in a temporary folder.
class SceneModel {
public:
    explicit SceneModel(const Scene& scene);

    AppModel& model() { return *model_; }
    // The preferences the model reads.
    Preferences preferences() const;
    testing::ScriptedRegistry& registry() { return *registry_; }

private:
    QTemporaryDir folder_;
    std::shared_ptr<testing::VirtualClock> clock_ = std::make_shared<testing::VirtualClock>(Date{now});
    std::shared_ptr<testing::ScriptedRegistry> registry_ = std::make_shared<testing::ScriptedRegistry>();
    std::shared_ptr<Store> store_ = std::make_shared<Store>(std::nullopt);
    std::unique_ptr<AppModel> model_;
};

} // namespace ruvo::renders
