/*
 * Builds fixture scenes for the renders, with every date measured from the fixed `now`, and turns
 * a Scene into a live AppModel. The item, stoppedItem and session helpers make detected processes
 * and Claude sessions. typicalDay is the base scene, and the other scenes copy it and add to it.
 * SceneModel seeds its scripted registry with the running items and sessions, and its store with
 * pins, groups and history. It also writes the collapsed sections to preferences in its folder,
 * then starts the model and blocks until the first refresh, and the plan if there is one, have
 * arrived.
 */
#include "SceneModel.h"

#include "AppUI/QtApplication.h"

#include <algorithm>

namespace ruvo::renders {

// A port of 0 means the item listens on nothing. The root process, the start date and the member
// list all share `pid` and a start `age` seconds before `now`. For example, age 1'200 means the
// item started 20 minutes earlier. The pid also fills the process-group slot.
DetectedItem item(const std::string& title, const char* category, const std::string& folder, uint16_t port, int32_t pid,
                  double age, std::optional<std::string> session) {
    ProcessSignature signature{ProcessCategory{category}, {title}, "~/work/" + folder};
    std::vector<uint16_t> ports;
    if (port) ports.push_back(port);
    ProcessReference root{pid, Date{now - age}};
    DetectedItem detected(signature, title, folder, {title}, ports, Date{now - age}, root, {root}, pid,
                          LaunchSpec{title, "/home/ana/work/" + folder, {}, std::nullopt}, std::nullopt,
                          "ListeningServerProvider", true);
    detected.claudeSessionID = std::move(session);
    return detected;
}

DetectedItem stoppedItem(const std::string& title, const char* category, const std::string& folder) {
    // The item is first made like a running one and then stripped of its start date, root, members
    // and group, so only its identity and launch details remain.
    DetectedItem detected = item(title, category, folder, 0, 1, 0);
    detected.isRunning = false;
    detected.members.clear();
    detected.root.reset();
    detected.startDate.reset();
    detected.processGroupID.reset();
    return detected;
}

ClaudeSession session(const std::string& id, ClaudeSession::State state, const std::string& title,
                      const std::string& folder, bool active, int64_t tokens) {
    ClaudeSession made(id, state);
    made.sessionID = id;
    made.title = title;
    made.workingDirectory = "/home/ana/work/" + folder;
    made.lastActivity = Date{now - 40};
    // The pid is derived from the id's length. Both 36-character ids in typicalDay therefore get
    // process 9036, each started an hour before `now`.
    if (active) made.process = ProcessReference{9000 + int32_t(id.size()), Date{now - 3600}};
    made.tokens = tokens;
    return made;
}

// This opens the same preferences.json that the constructor wrote the collapsed sections to.
Preferences SceneModel::preferences() const { return Preferences(folder_.filePath("preferences.json").toStdString()); }

SceneModel::SceneModel(const Scene& scene) {
    // The snapshot holds only running items and sessions. Stopped items reach the model solely
    // through the store's pins.
    registry_->setControlEffects(true);
    registry_->setSnapshot(RegistrySnapshot{scene.running, {}, scene.sessions, scene.tokens, 0, {}, {}});
    store_->update([&](StoredData& data) {
        for (const auto& stopped : scene.pinned) {
            PinnedItem pin(stopped, std::nullopt);
            bool grouped = false;
            for (const auto& group : scene.groups)
                grouped = grouped || std::find(group.memberIDs.begin(), group.memberIDs.end(), stopped.id) !=
                                         group.memberIDs.end();
            // A pin is listed on its own only when no group contains its id. In typicalDay, "admin
            // (dev)" and "mailhog" are grouped, and "vite preview" is listed.
            pin.isListed = !grouped;
            data.pinned.push_back(pin);
        }
        data.groups = scene.groups;
        for (const auto& entry : scene.history) data.history[entry.item.id()] = entry;
    });
    Preferences preferences(folder_.filePath("preferences.json").toStdString());
    // The key is written only for a non-empty set, so a scene without collapsed sections leaves
    // preferences at their defaults.
    if (!scene.collapsed.empty())
        preferences.set(AppModel::collapsedSectionsKey,
                        nlohmann::json(std::vector<std::string>(scene.collapsed.begin(), scene.collapsed.end())));
    AppModelOptions options;
    options.clock = clock_;
    options.homeDirectory = "/home/ana";
    options.logDirectory = folder_.filePath("logs").toStdString();
    auto plan = scene.plan;
    // Without a plan the fetch reports noCredentials, so usage stays absent.
    options.fetchPlanUsage = [plan](const std::string&) -> ClaudePlanUsageClient::Result {
        if (plan) return *plan;
        return std::unexpected(ClaudePlanUsageClient::Failure::noCredentials);
    };
    model_ = std::make_unique<AppModel>(registry_, store_, preferences, options);
    // The model is presented and started before the refresh, and the wait blocks until the
    // refresh's result is ready. The views are then built over a model that already holds the
    // snapshot.
    model_->setIsPresented(true);
    model_->start();
    auto refreshed = model_->refresh();
    testing::runUntil([&] { return refreshed.isReady(); });
    if (scene.plan) testing::runUntil([&] { return model_->claudePlan().has_value(); });
}

Scene typicalDay() {
    Scene scene;
    const std::string shopSession = "5f0c2c1e-8a8b-4c1a-9e0a-3b2f4d5e6a7b";
    const std::string apiSession = "a1b2c3d4-0000-4000-8000-123456789abc";
    scene.running = {
        item("shop (dev)", "node", "shop", 3000, 101, 7'200, shopSession),
        item("api (start)", "node", "api", 4000, 102, 26'000),
        item("docs (dev)", "node", "docs", 5173, 103, 900),
        item("postgres-dev", "docker", "shop", 5433, 201, 86'000),
        item("redis-cache", "docker", "shop", 6380, 202, 86'000),
        item("postgres", "database", "shop", 5432, 301, 200'000),
        item("redis-server", "database", "shop", 6379, 302, 200'000),
        item("http.server", "server", "site", 8000, 401, 600, shopSession),
        item("caddy", "server", "proxy", 8080, 402, 50'000),
    };
    scene.pinned = {
        stoppedItem("admin (dev)", "node", "admin"),
        stoppedItem("mailhog", "docker", "admin"),
        stoppedItem("vite preview", "server", "landing"),
    };
    // The groups refer to items by position. "Loja" takes running[0] ("shop (dev)"), running[5]
    // ("postgres") and running[6] ("redis-server"). Reordering either list changes the members.
    scene.groups = {
        ItemGroup(*Uuid::parse("0B0E8F4A-1D2C-4E5F-8A9B-0C1D2E3F4A5B"), "Loja",
                  {scene.running[0].id, scene.running[5].id, scene.running[6].id}),
        ItemGroup(*Uuid::parse("1C1F9A5B-2E3D-4F60-9BAC-1D2E3F4A5B6C"), "Admin & e-mail",
                  {scene.pinned[0].id, scene.pinned[1].id}),
    };
    // "shop (dev)" and "http.server" carry shopSession, which gives the shop session two rows it
    // started.
    scene.sessions = {
        session(shopSession, ClaudeSession::State::working, "Fix the login form", "shop", true, 48'200),
        session(apiSession, ClaudeSession::State::waitingForInput, "Explain the router", "api", true, 12'900),
    };
    scene.tokens = {184'000, 1'250'000};
    ClaudePlanUsage plan;
    // The five-hour window stands at 42 and resets two hours after `now`. The weekly window stands
    // at 67 and resets three days after it.
    plan.fiveHour = ClaudePlanUsage::Window{42, Date{now + 2 * 3600}};
    plan.week = ClaudePlanUsage::Window{67, Date{now + 3 * 86'400}};
    scene.plan = plan;
    return scene;
}

Scene sessionsOfOneID() {
    Scene scene = typicalDay();
    // The copy keeps the first session's id and sessionID but has its own process, state, folder
    // and tokens, so two sessions share one id.
    ClaudeSession again = scene.sessions.front();
    again.title = "Write the checkout tests";
    again.workingDirectory = "/home/ana/work/checkout";
    again.process = ProcessReference{9100, Date{now - 600}};
    again.state = ClaudeSession::State::needsApproval;
    again.tokens = 7'400;
    scene.sessions.push_back(again);
    return scene;
}

Scene crowdedDay() {
    Scene scene = typicalDay();
    const char* categories[] = {"node", "docker", "database", "server", "kubernetes"};
    // This adds 30 items, six of each category, for 39 running in total. Ports run from 7000 to
    // 7029, pids from 600 to 629, and ages from 1 to 30 hours.
    for (int i = 0; i < 30; ++i) {
        std::string name = "service-" + std::to_string(i + 1);
        scene.running.push_back(
            item(name, categories[i % 5], "fleet/" + name, uint16_t(7000 + i), 600 + i, 3'600.0 * (i + 1)));
    }
    ClaudeSession ended =
        session("pid-4711", ClaudeSession::State::ended, "Rename the fixtures", "fleet", false, 3'100);
    // The ended session is left without a sessionID, so only its "pid-4711" id identifies it.
    ended.sessionID.reset();
    scene.sessions.push_back(ended);
    // This replaces typicalDay's collapsed set, which is empty, so only Kubernetes starts
    // collapsed.
    scene.collapsed = {"kubernetes"};
    return scene;
}

// Both sessions are ended and inactive, so neither has a process reference.
std::vector<ClaudeSession> endedSessions() {
    ClaudeSession first = session("c0ffee00-0000-4000-8000-000000000001", ClaudeSession::State::ended,
                                  "Rename the fixtures", "web", false, 3'100);
    ClaudeSession second = session("c0ffee00-0000-4000-8000-000000000002", ClaudeSession::State::ended,
                                   "Explain the router", "api", false, 12'900);
    return {first, second};
}

} // namespace ruvo::renders
