#include "AppUI/Support/KeyedWidgets.h"
#include "QtApplication.h"

#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvo::testing {
namespace {

// A widget that shows one value.
class Cell : public QWidget {
public:
    explicit Cell(std::string value) : value(std::move(value)) {}
    std::string value;
    int updates = 0;
};

// A value: its key is its first letter ("a1" and "a2" share the key "a").
std::string keyOf(const std::string& value) { return value.substr(0, 1); }

class KeyedWidgetsTest : public ::testing::Test {
protected:
    using List = KeyedWidgets<std::string, Cell>;

    KeyedWidgetsTest() {
        application();
        auto* column = new QVBoxLayout(&window);
        first = new QWidget;
        second = new QWidget;
        column->addWidget(first);
        column->addWidget(second);
        firstLayout = new QVBoxLayout(first);
        // Something of the container's own before the list's widgets.
        firstLayout->addWidget(new QWidget);
        secondLayout = new QVBoxLayout(second);
        window.show();
    }
    ~KeyedWidgetsTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void reconcile(List& list, const std::vector<std::string>& values) {
        std::vector<Cell*> cells;
        list.reconcile(
            values, keyOf,
            [&](const std::string& value) {
                ++made;
                return cells.emplace_back(new Cell(value));
            },
            [](Cell& cell, const std::string& value) {
                cell.value = value;
                ++cell.updates;
            });
        for (Cell* cell : cells) cell->show();
    }
    // The values shown in a layout from index `from` on, in order.
    static std::vector<std::string> shown(QBoxLayout* layout, int from = 0) {
        std::vector<std::string> values;
        for (int i = from; i < layout->count(); ++i)
            if (auto* cell = dynamic_cast<Cell*>(layout->itemAt(i)->widget())) values.push_back(cell->value);
        return values;
    }
    // Whether a widget has been deleted once the deferred deletions ran.
    static bool deleted(const QPointer<Cell>& cell) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return cell.isNull();
    }

    QWidget window;
    QWidget* first;
    QWidget* second;
    QVBoxLayout* firstLayout;
    QVBoxLayout* secondLayout;
    int made = 0;
};

TEST_F(KeyedWidgetsTest, KeepsReordersAndRemovesWidgetsByKey) {
    List list(firstLayout, 1);
    reconcile(list, {"a1", "b1", "c1"});
    EXPECT_EQ(made, 3);
    EXPECT_EQ(shown(firstLayout, 1), (std::vector<std::string>{"a1", "b1", "c1"}));
    QPointer<Cell> a = list.find("a"), b = list.find("b"), c = list.find("c");

    // Reordered, one value changed, one key gone, one new.
    reconcile(list, {"c2", "a1", "d1"});
    EXPECT_EQ(made, 4);
    EXPECT_EQ(shown(firstLayout, 1), (std::vector<std::string>{"c2", "a1", "d1"}));
    EXPECT_EQ(list.find("c"), c);
    EXPECT_EQ(list.find("a"), a);
    EXPECT_EQ(c->updates, 1);
    EXPECT_EQ(list.find("b"), nullptr);
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(firstLayout->indexOf(b), -1);
    EXPECT_TRUE(deleted(b));
    EXPECT_FALSE(deleted(a));
    // What stood before the list's widgets stays first.
    EXPECT_EQ(dynamic_cast<Cell*>(firstLayout->itemAt(0)->widget()), nullptr);
    EXPECT_EQ(list.widgets().size(), 3u);

    reconcile(list, {});
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(firstLayout->count(), 1);
    EXPECT_TRUE(deleted(a));
}

TEST_F(KeyedWidgetsTest, ARepeatedKeyShowsItsFirstValueOnly) {
    List list(secondLayout);
    reconcile(list, {"a1", "b1", "a2"});
    EXPECT_EQ(shown(secondLayout), (std::vector<std::string>{"a1", "b1"}));
    EXPECT_EQ(made, 2);
    reconcile(list, {"b2", "a3", "b3", "a4"});
    EXPECT_EQ(shown(secondLayout), (std::vector<std::string>{"b2", "a3"}));
    EXPECT_EQ(made, 2);
}

TEST_F(KeyedWidgetsTest, AKeyMovingBetweenListsOfOneSpaceKeepsItsWidgetEitherWay) {
    List upper(firstLayout, 1);
    List lower(secondLayout, 0, upper.space());
    {
        auto update = upper.space()->update();
        reconcile(upper, {"a1", "b1"});
        reconcile(lower, {"c1"});
    }
    QPointer<Cell> a = upper.find("a"), c = lower.find("c");
    EXPECT_EQ(made, 3);

    struct Step {
        const char* name;
        std::vector<std::string> upper, lower;
        std::vector<std::string> upperShown, lowerShown;
    };
    // "a" leaves the list reconciled first, then "c" leaves the list reconciled second.
    const Step steps[] = {
        {"down", {"b1"}, {"a2", "c1"}, {"b1"}, {"a2", "c1"}},
        {"up", {"c2", "b1"}, {"a2"}, {"c2", "b1"}, {"a2"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        {
            auto update = upper.space()->update();
            reconcile(upper, step.upper);
            reconcile(lower, step.lower);
        }
        EXPECT_EQ(shown(firstLayout, 1), step.upperShown);
        EXPECT_EQ(shown(secondLayout), step.lowerShown);
        EXPECT_EQ(made, 3);
        EXPECT_FALSE(deleted(a));
        EXPECT_FALSE(deleted(c));
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(c->isVisible());
    }
    EXPECT_EQ(a->parentWidget(), second);
    EXPECT_EQ(c->parentWidget(), first);
    EXPECT_EQ(upper.find("a"), nullptr);
    EXPECT_EQ(lower.find("a"), a);
    EXPECT_EQ(upper.space()->find("a"), a);
    EXPECT_EQ(upper.space()->find("c"), c);
    QPointer<Cell> b = upper.find("b");

    // A key that both lists name shows in the first that claims it; one that no list names goes.
    {
        auto update = upper.space()->update();
        reconcile(upper, {"a3", "c2"});
        reconcile(lower, {"a4", "d1"});
    }
    EXPECT_EQ(shown(firstLayout, 1), (std::vector<std::string>{"a3", "c2"}));
    EXPECT_EQ(shown(secondLayout), (std::vector<std::string>{"d1"}));
    EXPECT_EQ(upper.find("a"), a);
    EXPECT_TRUE(deleted(b));
    EXPECT_EQ(upper.space()->find("b"), nullptr);

    // Without a shared update, a key that leaves the list reconciled first goes with its widget.
    QPointer<Cell> moved = upper.find("c");
    reconcile(upper, {"a3"});
    reconcile(lower, {"c3", "d1"});
    EXPECT_TRUE(deleted(moved));
    EXPECT_EQ(shown(secondLayout), (std::vector<std::string>{"c3", "d1"}));
}

} // namespace
} // namespace ruvo::testing
