// What the model drops leaves a line under its own log category, while what the rows show stays.
#include "AppModel/ModelLog.h"
#include "AppModel/ModelTestSupport.h"
#include "Base/CoreLog.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ruvo::testing {
namespace {

constexpr const char* modelCategory = "com.kesp.ruvo.model";

class ModelLogTest : public ModelTest {
protected:
    LogCapture log;
};

TEST_F(ModelLogTest, TheCoreLibrariesLinesArePassedOnUnderTheModelsCategory) {
    routeCoreLogToModelLog();
    CoreLog::warning("Homebrew service file " + CoreLog::quoted("/a\nb") + " skipped");
    CoreLog::setSink({});
    EXPECT_EQ(log.count(modelCategory, "Homebrew service file \"/a\\x0ab\" skipped"), 1);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(ModelLogTest, TheForcedStopBesideAPoliteOneLogsItsFailureToo) {
    auto api = makeItem("api");
    makeModel();
    registry->setItems({api});
    refresh();
    registry->failStops({api.id});
    registry->holdControl(true);

    auto polite = model->stop(api.id, false);
    ASSERT_TRUE(runUntil([&] { return registry->stopped().size() == 1; }));
    auto forced = model->forceStop(api.id);
    registry->holdControl(false);
    ASSERT_TRUE(finish(std::move(polite)));
    ASSERT_TRUE(finish(std::move(forced)));
    EXPECT_EQ(registry->stopped(), (std::vector<std::string>{api.id, api.id + "!"}));
    EXPECT_EQ(log.countContaining(modelCategory, {"forced stop of", api.id, "not running"}), 1);
    EXPECT_EQ(log.countContaining(modelCategory, "failed"), 2);
}

TEST_F(ModelLogTest, AFailedStoreWriteIsLoggedAndTheChangeStays) {
    // A file stands where the store's folder must be made: the write fails for real.
    std::filesystem::create_directories(folder / "data");
    std::ofstream(folder / "data/Ruvo") << "in the way";
    makeModel();
    auto api = makeItem("api");
    registry->setItems({api});
    refresh();

    model->pin(api.id);
    writer->waitUntilIdle();
    // One line per failed write, naming what was in the way.
    int failed = log.countContaining(modelCategory, "background write failed");
    EXPECT_GE(failed, 1);
    EXPECT_EQ(log.countContaining(modelCategory, {"background write failed", folder / "data/Ruvo"}), failed);
    EXPECT_EQ(store->data().pinned.size(), 1u) << "the change stays in memory";

    // Once the way is clear, the next change writes everything, and nothing more is logged.
    std::filesystem::remove(folder / "data/Ruvo");
    model->rename(api.id, "API");
    EXPECT_EQ(savedData().pinned.size(), 1u);
    EXPECT_EQ(log.countContaining(modelCategory, "background write failed"), failed);
}

TEST_F(ModelLogTest, AFailedPreferencesWriteIsLogged) {
    // A folder stands where the preferences file goes.
    std::filesystem::create_directories(preferencesPath());
    makeModel();
    model->toggleCollapsed("server");
    EXPECT_EQ(log.countContaining(modelCategory, {"cannot write the collapsed sections", preferencesPath()}), 1);
}

} // namespace
} // namespace ruvo::testing
