#include "AppModel/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

using Phase = AppModel::Phase;

class BulkTest : public ModelTest {
protected:
    // Items that stop and start for real in the scripted registry.
    void setUp(std::vector<DetectedItem> running, Language language = Language::portuguese) {
        makeModel(language);
        registry->setControlEffects(true);
        registry->setItems(std::move(running));
        refresh();
    }
};

TEST_F(BulkTest, BulkStopLeavesAnUndoNoticeThatStartsTheItemsAgain) {
    auto api = makeItem("api");
    auto cache = makeItem("cache", ProcessCategory::database);
    auto web = unstartable("web");
    setUp({web, cache, api});
    SignalCount noticeChanged(*model, &AppModel::undoNoticeChanged);

    // Stopped together: every request goes out before any is answered.
    registry->holdControl(true);
    auto stopping = model->stopAll(std::nullopt, false);
    ASSERT_TRUE(runUntil([&] { return registry->stopped().size() == 3; }));
    EXPECT_FALSE(model->undoNotice());
    registry->holdControl(false);
    ASSERT_TRUE(finish(std::move(stopping)));

    ASSERT_TRUE(model->undoNotice());
    EXPECT_EQ(model->undoNotice()->message, "3 parados");
    // In list order (sections by the style table, rows by title), without the one that cannot start.
    EXPECT_EQ(model->undoNotice()->itemIDs, (std::vector<std::string>{cache.id, api.id}));
    EXPECT_EQ(noticeChanged.take(), 1);
    settle();
    EXPECT_EQ(model->runningCount(), 0);

    // Undo takes the notice away before the first start is asked for.
    registry->holdControl(true);
    auto undoing = model->undo();
    EXPECT_FALSE(model->undoNotice());
    EXPECT_EQ(noticeChanged.take(), 1);
    ASSERT_TRUE(runUntil([&] { return registry->started().size() == 1; }));
    registry->holdControl(false);
    ASSERT_TRUE(finish(std::move(undoing)));
    EXPECT_EQ(registry->started(), (std::vector<std::string>{cache.id, api.id}));
    // One after another: each start arrived once the one before had been answered.
    auto answered = registry->answeredAtStarts();
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[1], answered[0] + 1);

    // Undo with no notice does nothing.
    ASSERT_TRUE(finish(model->undo()));
    EXPECT_EQ(registry->started().size(), 2u);
}

TEST_F(BulkTest, NoticeClearsEightSecondsAfterItWasSetUnlessReplaced) {
    auto api = makeItem("api");
    auto web = makeItem("web");
    setUp({api, web}, Language::english);

    ASSERT_TRUE(finish(model->stopAll(ProcessCategory::server, false)));
    ASSERT_TRUE(model->undoNotice());
    EXPECT_EQ(model->undoNotice()->message, "2 stopped");
    advance(7);
    EXPECT_TRUE(model->undoNotice());
    advance(1);
    EXPECT_FALSE(model->undoNotice());

    // A second bulk stop 5 s after the first replaces its notice, which then lives its own 8 s.
    registry->setItems({api, web});
    refresh();
    ASSERT_TRUE(finish(model->stopAll(std::nullopt, true)));
    auto first = model->undoNotice()->id;
    advance(5);
    registry->setItems({api});
    refresh();
    ASSERT_TRUE(finish(model->stopAll(std::nullopt, false)));
    ASSERT_TRUE(model->undoNotice());
    EXPECT_NE(model->undoNotice()->id, first);
    EXPECT_EQ(model->undoNotice()->message, "1 stopped");
    EXPECT_EQ(model->undoNotice()->itemIDs, std::vector<std::string>{api.id});
    advance(4);
    EXPECT_TRUE(model->undoNotice()) << "the first notice's clearing took the second";
    advance(4);
    EXPECT_FALSE(model->undoNotice());

    // Dismissed, then a new notice within the 8 s: the new one gets its full time.
    registry->setItems({web});
    refresh();
    ASSERT_TRUE(finish(model->stopAll(std::nullopt, false)));
    advance(3);
    model->dismissUndo();
    EXPECT_FALSE(model->undoNotice());
    registry->setItems({web});
    refresh();
    ASSERT_TRUE(finish(model->stopAll(std::nullopt, false)));
    advance(7);
    EXPECT_TRUE(model->undoNotice());
    advance(1);
    EXPECT_FALSE(model->undoNotice());
}

TEST_F(BulkTest, RowsLeftOutOfABulkStop) {
    auto api = makeItem("api");
    auto db = makeItem("db", ProcessCategory::database);
    auto web = unstartable("web");
    auto busy = makeItem("busy");
    setUp({api, db, web, busy});
    AppModelProbe::transitions(*model)[busy.id] = Phase::stopping(clock->now());
    AppModelProbe::rebuild(*model, false);

    // Only the category asked for; a row already stopping is left out.
    ASSERT_TRUE(finish(model->stopAll(ProcessCategory::database, false)));
    EXPECT_EQ(registry->stopped(), std::vector<std::string>{db.id});
    EXPECT_EQ(model->undoNotice()->message, "1 parado");
    auto notice = model->undoNotice();

    // A category without running rows: nothing stopped, the notice left as it was.
    ASSERT_TRUE(finish(model->stopAll(ProcessCategory::node, false)));
    EXPECT_EQ(model->undoNotice(), notice);
    settle();

    // Rows none of which can start again are stopped without a notice; the old one stays.
    AppModelProbe::transitions(*model).erase(busy.id);
    AppModelProbe::running(*model).erase(api.id);
    AppModelProbe::running(*model).erase(busy.id);
    AppModelProbe::rebuild(*model, false);
    ASSERT_TRUE(finish(model->stopAll(std::nullopt, false)));
    EXPECT_EQ(registry->stopped(), (std::vector<std::string>{db.id, web.id}));
    EXPECT_EQ(model->undoNotice(), notice);
}

TEST_F(BulkTest, StartAllStartsStoppedRowsOneAfterAnother) {
    auto api = makeItem("api");
    auto cache = makeItem("cache");
    auto db = makeItem("db", ProcessCategory::database);
    auto web = unstartable("web");
    auto zeta = makeItem("zeta");
    setUp({zeta});
    for (const auto& item : {api, cache, db, web}) AppModelProbe::known(*model)[item.id] = stopped(item);
    AppModelProbe::rebuild(*model, false);
    ASSERT_TRUE(finish(model->stopAll(std::nullopt, false)));
    auto notice = model->undoNotice();
    ASSERT_TRUE(notice);

    settle();
    registry->setItems({});
    refresh();
    ASSERT_TRUE(finish(model->startAll(ProcessCategory::server)));
    // Rows by title within the section; the one that cannot start is passed over.
    EXPECT_EQ(registry->started(), (std::vector<std::string>{api.id, cache.id, zeta.id}));
    auto answered = registry->answeredAtStarts();
    for (size_t i = 1; i < answered.size(); ++i) EXPECT_EQ(answered[i], answered[i - 1] + 1);
    EXPECT_EQ(model->undoNotice(), notice);

    // Rows that are starting are left out of a start of all sections.
    ASSERT_TRUE(finish(model->startAll(std::nullopt)));
    EXPECT_EQ(registry->started(), (std::vector<std::string>{api.id, cache.id, zeta.id, db.id}));
}

} // namespace
} // namespace ruvo::testing
