#pragma once

#include "AppModel/AppModel.h"
#include "AppModel/BackgroundWriter.h"
#include "AppModel/CoreApplication.h"
#include "AppModel/ScriptedRegistry.h"
#include "AppModel/TestItems.h"
#include "AppModel/VirtualClock.h"
#include "Support/EventLoop.h"
#include "Support/Files.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ruvo {

// The model's private tables, for tests that set up or check what no public operation reaches yet.
struct AppModelProbe {
    static std::map<std::string, DetectedItem>& running(AppModel& model) { return model.running_; }
    static std::map<std::string, DetectedItem>& known(AppModel& model) { return model.known_; }
    static std::map<std::string, AppModel::Phase>& transitions(AppModel& model) { return model.transitions_; }
    static std::map<std::string, AppModel::RowError>& errors(AppModel& model) { return model.errors_; }
    static std::map<uint16_t, PortOwner>& portOwners(AppModel& model) { return model.portOwners_; }
    static std::set<Uuid>& startingGroups(AppModel& model) { return model.startingGroups_; }
    static std::set<Uuid>& activeGroupIDs(AppModel& model) { return model.activeGroupIDs_; }
    static bool derivesActiveGroups(const AppModel& model) { return model.derivesActiveGroups_; }
    static bool isRefreshing(const AppModel& model) { return model.refreshInFlight_ || model.refreshQueued_; }
    static bool hasQueuedRefresh(const AppModel& model) { return model.refreshQueued_ != nullptr; }
    static void rebuild(AppModel& model, bool notify) { model.rebuild(notify); }
    static void resolveTransitions(AppModel& model) { model.resolveTransitions(); }
};

namespace testing {

// Runs the event loop until the task has ended.
inline bool finish(QCoro::Task<> task) {
    return runUntil([&] { return task.isReady(); });
}

// Runs the event loop until the task has ended and hands out its result.
template <typename T>
std::optional<T> result(QCoro::Task<T> task) {
    std::optional<T> value;
    auto take = [](QCoro::Task<T> awaited, std::optional<T>* out) -> QCoro::Task<> { *out = co_await awaited; };
    if (!finish(take(std::move(task), &value))) return std::nullopt;
    return value;
}

// Counts the emissions of one signal.
class SignalCount {
public:
    SignalCount(AppModel& model, void (AppModel::*signal)()) {
        QObject::connect(&model, signal, [this] { ++count_; });
    }
    int count() const { return count_; }
    int take() { return std::exchange(count_, 0); }

private:
    int count_ = 0;
};

// A model over a scripted registry, a store file and preferences in a temporary folder, on virtual time;
// the notification folder is the temporary one too. It runs on whatever Qt application the test program
// has made (a program of widgets makes its own before any test), else on a core application.
class ModelTest : public ::testing::Test {
protected:
    ModelTest() {
        coreApplication();
        environment.set("XDG_CONFIG_HOME", folder / "config");
        environment.set("XDG_DATA_HOME", folder / "data");
        environment.set("XDG_RUNTIME_DIR", folder.path());
        environment.set("HOME", folder.path());
        environment.set("TZ", "UTC");
    }

    std::string preferencesPath() const { return folder / "config/Ruvo/preferences.json"; }
    std::string storePath() const { return folder / "data/Ruvo/data.json"; }

    // A new store over the store file, writing through the background writer.
    std::shared_ptr<Store> openStore() {
        return std::make_shared<Store>(storePath(), BackgroundWriter::executor(writer));
    }

    // On virtual time, with the home and the logs in the temporary folder.
    AppModelOptions modelOptions(Language language = Language::portuguese) {
        AppModelOptions options;
        options.clock = clock;
        options.language = language;
        options.homeDirectory = folder.path();
        options.logDirectory = folder / "logs";
        options.fetchPlanUsage = [this](const std::string& directory) { return planFetch(directory); };
        return options;
    }

    // A model for the caller to own, over the scripted registry unless another is given.
    std::unique_ptr<AppModel> newModel(Language language = Language::portuguese,
                                       std::shared_ptr<ModelRegistry> over = nullptr) {
        if (!store) store = openStore();
        return std::make_unique<AppModel>(over ? over : registry, store, Preferences(preferencesPath()),
                                          modelOptions(language));
    }

    // The fixture's model, made anew.
    AppModel& makeModel(Language language = Language::portuguese, std::shared_ptr<ModelRegistry> over = nullptr) {
        model.reset();
        model = newModel(language, std::move(over));
        return *model;
    }

    // One refresh, run to its end.
    void refresh() { ASSERT_TRUE(finish(model->refresh())); }

    // Moves virtual time on and lets the tasks that wake up run until the model is idle again.
    void advance(double seconds) {
        clock->advance(seconds);
        ASSERT_TRUE(runUntil([&] { return !AppModelProbe::isRefreshing(*model); }));
    }

    virtual ClaudePlanUsageClient::Result planFetch(const std::string&) {
        return std::unexpected(ClaudePlanUsageClient::Failure::noCredentials);
    }

    // The row of the sections with this id.
    std::optional<AppModel::Row> rowOf(const std::string& id) const {
        for (const auto& row : model->rows())
            if (row.id() == id) return row;
        return std::nullopt;
    }
    // Runs the event loop until no refresh is running or waiting.
    void settle() {
        ASSERT_TRUE(runUntil([&] { return !AppModelProbe::isRefreshing(*model); }));
    }
    // What the store file holds once every write has gone out.
    StoredData savedData() {
        writer->waitUntilIdle();
        auto decoded = Store::decode(readFile(storePath()));
        return decoded ? *decoded : StoredData{};
    }

    std::vector<std::string> titles(const AppModel::Section& section) const {
        std::vector<std::string> out;
        for (const auto& row : section.rows) out.push_back(row.title);
        return out;
    }

    TemporaryFolder folder{"ruvo-model"};
    ScopedEnvironment environment;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<ScriptedRegistry> registry = std::make_shared<ScriptedRegistry>();
    std::shared_ptr<BackgroundWriter> writer = std::make_shared<BackgroundWriter>();
    std::shared_ptr<Store> store;
    std::unique_ptr<AppModel> model;
};

} // namespace testing
} // namespace ruvo
