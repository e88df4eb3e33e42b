#pragma once

#include "AppModel/LinkFocusState.h"
#include "AppModel/ModelTestSupport.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/KeyedWidgets.h"
#include "AppUI/Views/GroupRowView.h"
#include "AppUI/Views/ItemRowList.h"
#include "AppUI/Views/ItemRowView.h"
#include "AppUI/Views/ViewContext.h"

#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <memory>

namespace ruvo::testing {

// What a popover gives the rows: a column of item rows following the model's sections, the group
// rows following its groups, and the context they are built with (the shared link focus, the environment).
class RowHost : public QWidget {
public:
    RowHost(AppModel& model, AnimationTimeline& timeline) : model_(model), context(model, timeline) {
        setFixedWidth(348);
        focus = &context.linkFocus();
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        list = new ItemRowList(context, this);
        column->addWidget(list);
        auto* groups = new QVBoxLayout;
        column->addLayout(groups);
        groupViews_ = KeyedWidgets<Uuid, GroupRowView>(groups);
        column->addStretch(1);
        QObject::connect(&model, &AppModel::sectionsChanged, this, [this] { list->setRows(model_.rows()); });
        QObject::connect(&model, &AppModel::groupsChanged, this, [this] { followGroups(); });
        list->setRows(model.rows());
        followGroups();
    }

    ~RowHost() override {
        // The rows hold the context, a member: they go first.
        while (auto* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    }

    ItemRowView* row(const std::string& id) const { return list->rowView(id); }
    ViewEnvironment& environment() { return context.environment(); }
    GroupRowView* group(const Uuid& id) const { return groupViews_.find(id); }

    AppModel& model_;
    ViewContext context;
    LinkFocusState* focus;
    ItemRowList* list;

private:
    void followGroups() {
        groupViews_.reconcile(
            model_.groups(), [](const AppModel::GroupRow& row) { return row.id(); },
            [this](const AppModel::GroupRow& row) { return new GroupRowView(row, context, this); },
            [](GroupRowView& view, const AppModel::GroupRow& row) { view.setRow(row); });
    }

    KeyedWidgets<Uuid, GroupRowView> groupViews_;
};

// While it lives, no widget hears a Leave event: as on a window system that sends none when a menu grabs the
// pointer or a window closes under it.
class NoLeaveEvents : public QObject {
public:
    NoLeaveEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~NoLeaveEvents() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Leave; }
};

// A model test whose rows are shown: the views run offscreen against the model on virtual time.
class ViewTest : public ModelTest {
protected:
    ViewTest() {
        folder.makeFolder("bin");
        folder.makeFolder("records");
        environment.set("PATH", folder / "bin");
        environment.set("RUVO_FAKE_RECORDS", folder / "records");
        environment.unset("TERMINAL");
    }
    ~ViewTest() override {
        // The views go before the model they show.
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The model over these running items, refreshed once, with its rows on screen.
    void show(std::vector<DetectedItem> items) {
        if (!model) makeModel();
        registry->setItems(std::move(items));
        refresh();
        host = std::make_unique<RowHost>(*model, *timeline);
        host->show();
        host->activateWindow();
        QCoreApplication::processEvents();
    }

    // The context of views a test makes on their own, outside the host.
    ViewContext& viewContext() {
        if (!looseContext_) looseContext_ = std::make_unique<ViewContext>(*model, *timeline);
        return *looseContext_;
    }

    ItemRowView& rowView(const std::string& id) {
        ItemRowView* view = host->row(id);
        EXPECT_NE(view, nullptr) << id;
        return *view;
    }

    // A program named `name` on the search path that notes its name and arguments and exits.
    void fake(const std::string& name) {
        // Written aside and moved in, so that a record is whole once it is seen.
        std::string path =
            folder.write("bin/" + name, "#!/bin/sh\n"
                                        "printf '%s\\n' \"${0##*/}\" \"$@\" > \"$RUVO_FAKE_RECORDS/.$$\"\n"
                                        "/bin/mv \"$RUVO_FAKE_RECORDS/.$$\" \"$RUVO_FAKE_RECORDS/$$\"\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // The name and arguments of every run of the fake programs so far.
    std::vector<std::string> recorded() {
        std::vector<std::string> lines;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "records")) {
            if (entry.path().filename().string().starts_with(".")) continue;
            std::ifstream file(entry.path());
            for (std::string line; std::getline(file, line);) lines.push_back(line);
        }
        return lines;
    }

    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(100)};
    std::unique_ptr<RowHost> host;

private:
    std::unique_ptr<ViewContext> looseContext_;
};

} // namespace ruvo::testing
