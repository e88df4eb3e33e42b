// A list of 60 item rows on screen (offscreen) takes the rows of a refresh that changed two of them:
// what the main thread spends reconciling the widgets by id and laying them out again. Target: only
// the two changed rows' widgets are touched ("rows_touched" 2) and under 2 ms per refresh.
#include "AppModel/AppModel.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Views/ItemRowList.h"
#include "AppUI/Views/ItemRowView.h"
#include "AppUI/Views/ViewContext.h"

#include "Support/EmptyHome.h"
#include "Support/OffscreenApplication.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ruvo;

constexpr int rowCount = 60;

QApplication& application() { return bench::offscreenApplication("ruvo-item-row-bench"); }

// The model only hands the rows their expansion, rename and link state here; nothing is refreshed.
class IdleRegistry final : public ModelRegistry {
public:
    RegistrySnapshot refresh() override { return {}; }
    ResourceUsage usage(const DetectedItem&) override { return {}; }
    void start(const DetectedItem&) override {}
    void stop(const DetectedItem&, bool) override {}
    std::shared_ptr<ProcessRegistry::Changes> changes() override { return changes_; }

private:
    std::shared_ptr<ProcessRegistry::Changes> changes_ = std::make_shared<ProcessRegistry::Changes>();
};

std::vector<AppModel::Row> rows(Date now) {
    const ProcessCategory categories[] = {ProcessCategory::node, ProcessCategory::docker, ProcessCategory::database,
                                          ProcessCategory::server};
    std::vector<AppModel::Row> made;
    for (int i = 0; i < rowCount; ++i) {
        std::string name = "service-" + std::to_string(i);
        AppModel::Row row;
        row.item = DetectedItem(ProcessSignature{categories[i % 4], {"npm", "run", name}, "~/code/" + name}, name,
                                std::nullopt, {"node", name}, {uint16_t(3000 + i)}, now.adding(-3600 - i * 60),
                                ProcessReference{10000 + i, now}, {ProcessReference{10000 + i, now}}, std::nullopt,
                                LaunchSpec{"npm run " + name, "/home/dev/code/" + name, {}, std::nullopt}, std::nullopt,
                                "NodeProvider", i % 3 != 0);
        row.phase = i % 3 != 0 ? AppModel::Phase::running() : AppModel::Phase::stopped();
        row.title = name;
        row.isPinned = i % 7 == 0;
        made.push_back(std::move(row));
    }
    return made;
}

void BM_ReconcileRefreshThatChangedTwoRows(benchmark::State& state) {
    application();
    const std::string& folder = bench::emptyHome();
    AppModelOptions options;
    options.homeDirectory = folder;
    options.logDirectory = folder + "/logs";
    options.fetchPlanUsage = [](const std::string&) -> ClaudePlanUsageClient::Result {
        return std::unexpected(ClaudePlanUsageClient::Failure::noCredentials);
    };
    AppModel model(std::make_shared<IdleRegistry>(), std::make_shared<Store>(std::nullopt),
                   Preferences(folder + "/preferences.json"), options);
    std::unique_ptr<AnimationTimeline> timeline(AnimationTimeline::manual(0));
    ViewContext context(model, *timeline);
    QWidget popover;
    auto* column = new QVBoxLayout(&popover);
    auto* list = new ItemRowList(context, &popover);
    column->addWidget(list);
    popover.resize(360, 2800);
    popover.show();

    // Two refreshes that differ in two rows: a port that moved and a stop that began.
    Date now = model.clock()->now();
    auto before = rows(now);
    auto after = before;
    after[17].item.ports = {9017};
    after[42].phase = AppModel::Phase::stopping(now);
    list->setRows(before);
    QCoreApplication::processEvents();

    int64_t touched = 0;
    int64_t refreshes = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        touched += list->setRows(flip ? after : before);
        // The relayout the changed rows asked for, as the event loop would run it next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ++refreshes;
    }
    state.counters["rows_touched"] = benchmark::Counter(double(touched) / double(refreshes));
    int widgetsUpdated = 0;
    for (auto* row : list->rowViews()) widgetsUpdated += row->updateCount() > 0;
    state.counters["row_widgets_updated"] = widgetsUpdated;
}
BENCHMARK(BM_ReconcileRefreshThatChangedTwoRows)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
