/*
 * Checks what assistive technologies get from the popover's widgets through Qt's accessibility
 * interfaces. Painted rows, titles, captions, session rows and the header must expose their words
 * as static texts. Buttons drawn as symbols must take their name from the help text, unless a
 * title or a name set on the button comes first. Group member lines and the usage bar must read
 * their own words. Each test fills the registry, opens a popover over a fresh model with reduced
 * motion, and reads widgets through `read` and `collectTexts`.
 */
#include "AppModel/ModelTestSupport.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Views/ClaudeSessionRowView.h"
#include "AppUI/Views/ClaudeUsageBar.h"
#include "AppUI/Views/CollapsibleTitle.h"
#include "AppUI/Views/GroupRowView.h"
#include "AppUI/Views/GroupsSectionView.h"
#include "AppUI/Views/ItemRowView.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PopoverHeader.h"
#include "AppUI/Views/PopoverView.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "AppUI/Views/SectionTitle.h"
#include "QtApplication.h"

#include <QAccessible>

#include <algorithm>

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

// What assistive technologies read of a widget: its role and name, and the names of the static texts inside it.
struct Read {
    // Stays NoRole when Qt has no accessibility interface for the widget, because `read` then
    // returns a default Read.
    QAccessible::Role role = QAccessible::NoRole;
    std::string name;
    std::vector<std::string> texts;
};

// Walks the accessibility tree depth first and appends, in child order, the name of every
// static-text descendant whose name is not empty. A static text's own children are visited too. A
// null child is skipped and does not end the walk.
void collectTexts(QAccessibleInterface* node, std::vector<std::string>& texts) {
    for (int i = 0; node && i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child) continue;
        if (child->role() == QAccessible::StaticText && !child->text(QAccessible::Name).isEmpty())
            texts.push_back(child->text(QAccessible::Name).toStdString());
        collectTexts(child, texts);
    }
}

// With no interface this gives an empty Read (NoRole, empty name, no texts), so assertions on role
// or name fail instead of dereferencing null.
Read read(QWidget* widget) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    if (!node) return {};
    Read out{node->role(), node->text(QAccessible::Name).toStdString(), {}};
    collectTexts(node, out.texts);
    return out;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Members are destroyed in reverse order of declaration, so the popover built over the context
// goes first, then the context, then the timeline they both use.
class Accessibility : public ModelTest {
protected:
    // Takes the id from a freshly made item, so tests match the registry's ids without knowing how
    // an id is formed from name and category.
    static std::string id(const std::string& name, const ProcessCategory& category = ProcessCategory::server) {
        return makeItem(name, category).id;
    }

    // The model is made and refreshed before the context and popover are built over it, so the
    // popover starts from the registry's current snapshot. Reduce motion is switched on before the
    // popover is shown.
    PopoverView& makePopover() {
        makeModel();
        refresh();
        context = std::make_unique<ViewContext>(*model, *timeline);
        popover = std::make_unique<PopoverView>(*context, Preferences(preferencesPath()));
        popover->environment().setReduceMotion(true);
        popover->show();
        return *popover;
    }

    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(0)};
    std::unique_ptr<ViewContext> context;
    std::unique_ptr<PopoverView> popover;
};

TEST_F(Accessibility, PaintedTextsReadAsStaticTextWithTheirWords) {
    application();
    // The ampersand in the title checks that the row's words come through literally, and port 3000
    // gives the row a detail line.
    auto web = makeItem("web shop & co", ProcessCategory::server, 4242, {3000});
    ClaudeSession session("s1", ClaudeSession::State::working);
    session.process = ProcessReference{77, Date{1}};
    session.title = "Fix the build";
    session.workingDirectory = "/srv/ruvo";
    // Two items and one working session; the other snapshot fields stay empty.
    registry->setSnapshot(RegistrySnapshot{{web, makeItem("api")}, {}, {session}, {}, 0, {}, {}});
    PopoverView& view = makePopover();

    // A row: its title and its detail line.
    ItemRowView* row = nullptr;
    // The row is picked by id rather than by position, because the popover also holds the row for
    // `api`.
    for (auto* each : view.findChildren<ItemRowView*>())
        if (each->row().id() == web.id) row = each;
    ASSERT_NE(row, nullptr);
    Read rowRead = read(row);
    EXPECT_TRUE(contains(rowRead.texts, "web shop & co")) << ::testing::PrintToString(rowRead.texts);
    // The expected detail text is taken from the row itself, so the test does not depend on how
    // ports and state are formatted.
    EXPECT_TRUE(contains(rowRead.texts, row->detailText().toStdString())) << ::testing::PrintToString(rowRead.texts);

    // A section's title, a button named by its words, and a plain caption.
    auto* sectionTitle = view.sectionViews().front()->findChild<CollapsibleTitle*>("sectionTitle");
    ASSERT_NE(sectionTitle, nullptr);
    Read titleRead = read(sectionTitle);
    // A collapsible section title reads as a button named by its title, rather than as a static
    // text.
    EXPECT_EQ(titleRead.role, QAccessible::Button);
    EXPECT_EQ(titleRead.name, sectionTitle->title().toStdString());
    SectionTitle* caption = nullptr;
    // The session list can hold several captions. The one visible within the popover is taken, and
    // if several are visible, the last one found.
    for (auto* each : view.sessionList()->findChildren<SectionTitle*>())
        if (each->isVisibleTo(&view)) caption = each;
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(read(caption).role, QAccessible::StaticText);
    EXPECT_EQ(read(caption).name, "Claude · ativas");

    // A session row: its title and its status line.
    Read sessionRead = read(view.sessionRow("s1"));
    EXPECT_TRUE(contains(sessionRead.texts, "Fix the build")) << ::testing::PrintToString(sessionRead.texts);
    // The status line joins the last part of the working directory with the state: "/srv/ruvo"
    // while working gives "ruvo" before the separator.
    EXPECT_TRUE(contains(sessionRead.texts, "ruvo · trabalhando")) << ::testing::PrintToString(sessionRead.texts);

    // The header: its title and summary, and the menu button, which shows only an ellipsis.
    Read headerRead = read(view.header());
    EXPECT_TRUE(contains(headerRead.texts, "Ruvo")) << ::testing::PrintToString(headerRead.texts);
    EXPECT_TRUE(contains(headerRead.texts, view.header()->summaryText().toStdString()));
    auto* menuButton = view.header()->findChild<PlainButton*>("menuButton");
    ASSERT_NE(menuButton, nullptr);
    EXPECT_EQ(read(menuButton).role, QAccessible::Button);
    // The menu button shows only an ellipsis, so its name has to come from something other than
    // its visible text.
    EXPECT_EQ(read(menuButton).name, "Mais");
}

TEST_F(Accessibility, SymbolButtonsAreNamedByTheirHelpText) {
    application();
    registry->setItems({makeItem("a"), makeItem("b", ProcessCategory::node)});
    PopoverView& view = makePopover();
    auto* plus = view.groupsSection()->findChild<PlainButton*>("newGroupButton");
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(read(plus).name, "Novo grupo");
    // Each click swaps the plus button's help text, and the accessible name follows each change,
    // back and forth.
    plus->click();
    EXPECT_EQ(read(plus).name, "Cancelar") << "the name follows the help text";
    plus->click();
    EXPECT_EQ(read(plus).name, "Novo grupo");

    // A title wins over the help text; a name the view gives stays whatever the help text says.
    PlainButton titled(QStringLiteral("Parar todos"), QFont(), PlainButton::Tone::secondary);
    titled.setToolTip(QStringLiteral("Segure ⌥ para forçar o encerramento"));
    EXPECT_EQ(read(&titled).name, "Parar todos");
    PlainButton named(QString(), QFont(), PlainButton::Tone::tertiary);
    named.setAccessibleName(QStringLiteral("Dispensar"));
    // Rich help text does not replace a name set on the button explicitly.
    named.setToolTip(QStringLiteral("<b>rich</b>"));
    EXPECT_EQ(read(&named).name, "Dispensar");
    PlainButton rich(QString(), QFont(), PlainButton::Tone::tertiary);
    // With neither a title nor a name, the help text's markup is stripped and its entities are
    // decoded: the escaped tags become literal angle brackets, which gives "a <b> c".
    rich.setToolTip(QStringLiteral("<p style='white-space:pre-wrap'>a &lt;b&gt; c</p>"));
    EXPECT_EQ(read(&rich).name, "a <b> c");
}

TEST_F(Accessibility, GroupMembersAndTheUsageBarReadTheirWords) {
    application();
    registry->setItems({makeItem("a"), makeItem("b", ProcessCategory::node)});
    PopoverView& view = makePopover();
    // A group made from `a` alone. Its member line is expected to read a leading 1, then the
    // member's title.
    model->createGroup(id("a"));
    refresh();
    auto* group = view.findChild<GroupRowView*>("groupRow");
    ASSERT_NE(group, nullptr);
    std::vector<std::string> members;
    for (auto* line : group->findChildren<QWidget*>("memberLine")) members.push_back(read(line).name);
    EXPECT_TRUE(contains(members, "1 a")) << ::testing::PrintToString(members);

    // The bar gets a fixed clock, so its text does not depend on when the test runs.
    ClaudeUsageBar bar(Language::portuguese, [] { return Date{1'700'000'000}; });
    ClaudePlanUsage plan;
    // 42.4 percent of the five-hour window, shown rounded as 42%; the window's second field is
    // left empty.
    plan.fiveHour = ClaudePlanUsage::Window{42.4, std::nullopt};
    bar.setUsage(plan, ClaudeTokenLedger::Totals{1200, 5000});
    EXPECT_EQ(read(&bar).role, QAccessible::StaticText);
    // The token part of the name is taken from the bar's own text, so only the window part is
    // fixed here.
    EXPECT_EQ(read(&bar).name, "5 h 42% · " + bar.tokenText());
}

} // namespace
} // namespace ruvo::testing
