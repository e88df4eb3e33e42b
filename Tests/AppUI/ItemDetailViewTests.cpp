#include "ViewTestSupport.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ItemDetailView.h"
#include "AppUI/Views/UnfoldingPanel.h"
#include "DesktopKit/TabularDigits.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

// A command whose words carry paths and options, at least `length` characters long.
std::vector<std::string> longCommand(std::size_t length) {
    std::vector<std::string> words;
    std::size_t total = 0;
    auto add = [&](std::string word) {
        total += word.size() + (words.empty() ? 0 : 1);
        words.push_back(std::move(word));
    };
    for (const char* word : {"node", "/home/dev/code/web/node_modules/.bin/vite", "--port", "3000"}) add(word);
    for (int i = 0; total < length; ++i)
        add("--define:FLAG_" + std::to_string(i) + "=/srv/shared/\"quoted dir\"/" + std::to_string(i));
    return words;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

class DetailTest : public ViewTest {
protected:
    // The row of `item` expanded, its panel at rest.
    ItemRowView& expanded(const DetectedItem& item) {
        show({item});
        model->setExpandedID(item.id);
        ItemRowView& row = rowView(item.id);
        // The usage sample rebuilds the panel once more.
        EXPECT_TRUE(runUntil([&] { return row.detailView() && row.detailView()->usage(); }));
        timeline->advance(2);
        EXPECT_TRUE(runUntil([&] { return !row.detailPanel()->isMoving() && row.height() > 60; }));
        QCoreApplication::processEvents();
        return row;
    }
    QWidget* commandValue(ItemRowView& row) { return row.detailView()->findChild<QWidget*>("value0"); }

    static void send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
    // The user's drag over the whole value: from before its first character to past its last line's end.
    static void dragOver(QWidget* value) {
        send(value, QEvent::MouseButtonPress, QPointF(0, 1), Qt::LeftButton);
        send(value, QEvent::MouseMove, QPointF(value->width() / 2.0, value->height() / 2.0), Qt::LeftButton);
        send(value, QEvent::MouseMove, QPointF(value->width() - 1, value->height() - 1), Qt::LeftButton);
        send(value, QEvent::MouseButtonRelease, QPointF(value->width() - 1, value->height() - 1), Qt::NoButton);
    }
    static std::string clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }
};

TEST_F(DetailTest, SelectingAndCopyingTheCommandGivesItExactlyAsItIs) {
    struct Case {
        const char* name;
        std::size_t length;
        bool cut; // longer than three lines hold
    };
    const Case cases[] = {{"wrapped", 50, false}, {"cut on its third line", 600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto api = makeItem("api", ProcessCategory::node, 4242, {3000});
        api.commandLine = longCommand(c.length);
        const std::string command = joined(api.commandLine);
        ItemRowView& row = expanded(api);
        QWidget* value = commandValue(row);
        ASSERT_NE(value, nullptr);
        QFontMetricsF metrics(value->font());
        const int lines = int(std::lround(value->height() / metrics.lineSpacing()));
        const double advance = metrics.horizontalAdvance(QString::fromStdString(command));
        if (c.cut) {
            EXPECT_EQ(lines, 3);
            EXPECT_GT(advance, 3 * value->width());
        } else {
            EXPECT_TRUE(lines == 2 || lines == 3) << lines;
            EXPECT_LT(advance, lines * value->width()) << "all of it shows";
        }

        // A drag over all of it, then the copy key, after a new sample has come in between.
        QGuiApplication::clipboard()->setText("nothing yet");
        dragOver(value);
        row.detailView()->setRow(row.row(), ResourceUsage{42.0, 1024});
        ASSERT_EQ(commandValue(row), value) << "the same text, the same selection";
        QTest::keyClick(value, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard(), command);

        // Selecting all from the keyboard, then the copy key.
        QGuiApplication::clipboard()->setText("nothing yet");
        QTest::mouseClick(value, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(value, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard(), command);

        // A drag from the middle of the first line into the second copies one stretch of the command: the
        // wrap is no break in it.
        QGuiApplication::clipboard()->setText("nothing yet");
        const double spacing = metrics.lineSpacing();
        send(value, QEvent::MouseButtonPress, QPointF(value->width() / 3.0, spacing / 2), Qt::LeftButton);
        send(value, QEvent::MouseMove, QPointF(value->width() / 3.0, spacing * 1.5), Qt::LeftButton);
        send(value, QEvent::MouseButtonRelease, QPointF(value->width() / 3.0, spacing * 1.5), Qt::NoButton);
        QTest::keyClick(value, Qt::Key_C, Qt::ControlModifier);
        const std::string stretch = clipboard();
        EXPECT_GT(stretch.size(), 10u);
        EXPECT_NE(command.find(stretch), std::string::npos) << stretch;
        model->setExpandedID(std::nullopt);
        host.reset();
    }
}

TEST_F(DetailTest, ExpandingKeepsTheMainLineInPlaceAndPadsThePanelAsTheRowAsks) {
    auto api = makeItem("api", ProcessCategory::node, 4242, {3000, 3001});
    api.commandLine = {"node", "/home/dev/code/web/node_modules/.bin/vite", "--port", "3000"};
    show({api});
    ItemRowView& row = rowView(api.id);
    auto* mainLine = row.findChild<QWidget*>("mainLine");
    const QRect collapsed = mainLine->geometry();
    EXPECT_EQ(collapsed.top(), 0);
    EXPECT_EQ(row.height(), collapsed.height());

    // Every frame of the unfolding keeps the main line where it was.
    model->setExpandedID(api.id);
    for (int frame = 0; frame < 40 && (frame < 2 || row.detailPanel()->isMoving()); ++frame) {
        timeline->advance(0.02);
        QCoreApplication::processEvents();
        ASSERT_EQ(mainLine->geometry(), collapsed) << "frame " << frame;
    }
    ASSERT_TRUE(runUntil([&] { return row.detailView() && row.detailView()->usage(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(mainLine->geometry(), collapsed);

    // The panel: 38 leading, 10 trailing, 10 below, right under the main line.
    auto inRow = [&](QWidget* part) { return QRect(part->mapTo(&row, QPoint(0, 0)), part->size()); };
    auto checkPanel = [&](ItemRowView& shown) {
        QWidget* line = shown.findChild<QWidget*>("mainLine");
        QRect panel(shown.detailView()->mapTo(&shown, QPoint(0, 0)), shown.detailView()->size());
        EXPECT_EQ(line->geometry(), collapsed);
        EXPECT_EQ(panel.left(), 38);
        EXPECT_EQ(shown.width() - 1 - panel.right(), 10);
        EXPECT_EQ(panel.top(), collapsed.bottom() + 1);
        EXPECT_EQ(shown.height() - 1 - panel.bottom(), 10);
        EXPECT_EQ(panel.height(), shown.detailView()->heightForWidth(panel.width()));
    };
    checkPanel(row);
    EXPECT_EQ(inRow(row.detailView()).width(), row.width() - 48);

    // A container that sizes the row by what it asks for, as a column of fixed width does.
    QWidget column;
    column.setFixedWidth(row.width());
    auto* stack = new QVBoxLayout(&column);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* alone = new ItemRowView(row.row(), host->context, &column);
    stack->addWidget(alone);
    column.adjustSize();
    column.show();
    // Laid out once its parts have taken their fonts.
    ASSERT_TRUE(runUntil([&] { return alone->detailPanel()->height() == alone->detailPanel()->sizeHint().height(); }));
    ASSERT_NE(alone->detailView(), nullptr);
    checkPanel(*alone);
    EXPECT_EQ(column.height(), alone->height());
}

TEST_F(DetailTest, UsageDigitsKeepOneWidthAndNoSampleShowsADash) {
    auto api = makeItem("api", ProcessCategory::node, 4242, {3000});
    show({api});
    ItemDetailView view(viewContext());
    // A font whose own digits differ in width, as the desktop's usually do.
    view.setFont(QFont("Inter"));
    QFontMetricsF plain(Look::font(view.font(), Look::TextStyle::detail));
    ASSERT_NE(plain.horizontalAdvance("1"), plain.horizontalAdvance("8")) << "needs Inter (fonts-inter)";
    view.show();
    auto usageLine = [&] {
        ViewTextLine* found = nullptr;
        for (auto* line : view.findChildren<ViewTextLine*>())
            if (line->objectName().startsWith("value")) found = line; // the last fact
        return found;
    };
    view.setRow(*rowOf(api.id), std::nullopt);
    ASSERT_NE(usageLine(), nullptr);
    EXPECT_EQ(usageLine()->text(), "—");

    // Samples whose texts have as many digits take the same width.
    std::vector<int> widths;
    for (double cpu : {11.1, 88.8, 40.4}) {
        auto bytes = static_cast<uint64_t>(cpu * 10) * 1024 * 1024;
        view.setRow(*rowOf(api.id), ResourceUsage{cpu, bytes});
        ViewTextLine* line = usageLine();
        ASSERT_NE(line, nullptr);
        widths.push_back(line->sizeHint().width());
        QFontMetricsF metrics(line->textFont());
        EXPECT_EQ(line->sizeHint().width(), int(std::ceil(TabularDigits::width(metrics, line->text()))))
            << line->text().toStdString();
    }
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(widths[1], widths[2]);
}

} // namespace
} // namespace ruvo::testing
