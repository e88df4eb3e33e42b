#include "AppUI/Support/Look.h"
#include "AppUI/Views/GroupRowView.h"
#include "AppUI/Views/InlineNameField.h"
#include "AppUI/Views/Menu.h"
#include "AppUI/Views/NewGroupCard.h"
#include "AppUI/Views/PushButton.h"
#include "ViewTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace ruvo::testing {
namespace {

// Pixels of `image` inside `area` within a small distance of `colour`, opaque ones only.
int pixelsOf(const QImage& image, const QColor& colour, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            QColor pixel = image.pixelColor(x, y);
            int distance = std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                           std::abs(pixel.blue() - colour.blue());
            count += distance < 24 && pixel.alpha() > 200;
        }
    return count;
}

class ControlsTest : public ViewTest {};

TEST_F(ControlsTest, TheGroupMenuDrawsExcluirGrupoInRed) {
    auto api = makeItem("api");
    show({api});
    model->createGroupWithMembers({api.id});
    GroupRowView* group = host->group(model->groups().front().id());
    ASSERT_NE(group, nullptr);
    std::unique_ptr<QMenu> menu(group->makeMenu(nullptr));
    menu->adjustSize();
    QImage picture = menu->grab().toImage();
    QColor red = Look::red(menu->palette());
    struct Case {
        const char* entry;
        bool destructive;
    };
    for (const Case& c : {Case{"rename", false}, Case{"deleteGroup", true}}) {
        QAction* action = nullptr;
        for (QAction* each : menu->actions())
            if (each->objectName() == QLatin1String(c.entry)) action = each;
        ASSERT_NE(action, nullptr) << c.entry;
        EXPECT_EQ(Menu::isDestructive(action), c.destructive) << c.entry;
        QRect line = menu->actionGeometry(action);
        EXPECT_EQ(pixelsOf(picture, red, line) > 10, c.destructive) << c.entry;
    }
}

TEST_F(ControlsTest, TheCardsDefaultButtonTakesTheAccentOnlyWhileSomethingIsTicked) {
    auto api = makeItem("api");
    show({api});
    QWidget window;
    auto* card = new NewGroupCard(
        viewContext(), [] {}, &window);
    card->resize(348, card->sizeHint().height());
    window.show();
    QCoreApplication::processEvents();
    QPushButton* create = card->createButton();
    QPushButton* cancel = card->cancelButton();
    // Small buttons of the project's own, the same height side by side.
    EXPECT_EQ(create->height(), PushButton::height);
    EXPECT_EQ(cancel->height(), PushButton::height);
    EXPECT_TRUE(create->isDefault());
    QColor accent = Look::accent(card->palette());
    auto accentShare = [&](QPushButton* button) {
        QImage picture = button->grab().toImage();
        return double(pixelsOf(picture, accent)) / (picture.width() * picture.height());
    };
    struct Step {
        const char* what;
        bool ticked;
    };
    for (const Step& step : {Step{"nothing ticked", false}, Step{"one ticked", true}, Step{"unticked", false}}) {
        if (step.ticked != !card->selection().empty()) card->toggle(api.id);
        EXPECT_EQ(create->isEnabled(), step.ticked) << step.what;
        // Disabled, the default button has a plain bezel; enabled, it is filled with the accent colour.
        if (step.ticked)
            EXPECT_GT(accentShare(create), 0.5) << step.what;
        else
            EXPECT_EQ(accentShare(create), 0) << step.what;
        EXPECT_EQ(accentShare(cancel), 0) << step.what;
    }
}

TEST_F(ControlsTest, TheRenameFieldShowsItsCaretAndTheSelectedNameAsSoonAsItTakesTheFocus) {
    // An active window where something else has the focus, as when a rename begins in the popover.
    QWidget window;
    window.resize(240, 70);
    QLineEdit other(&window);
    other.setGeometry(10, 40, 200, 20);
    window.show();
    QApplication::setActiveWindow(&window);
    other.setFocus();
    auto* field = new InlineNameField(
        "Loja web", [](const std::string&) {}, [] {}, Language::portuguese, *timeline, &window);
    field->setGeometry(10, 10, 200, 20);
    field->show();
    auto highlighted = [&] { return pixelsOf(field->grab().toImage(), field->palette().color(QPalette::Highlight)); };
    EXPECT_EQ(highlighted(), 0);
    timeline->advance(InlineNameField::focusDelay / 1000.0);
    ASSERT_TRUE(runUntil([&] { return field->hasFocus(); }));
    // The whole name is selected, to be typed over, and the selection is drawn.
    EXPECT_EQ(field->selectedText(), "Loja web");
    EXPECT_GT(highlighted(), 40);
    // Typing replaces it.
    QTest::keyClicks(field, "ao");
    EXPECT_EQ(field->text(), "ao");
    // The caret stands after the last letter: the last column with ink is taller than an "o".
    QImage picture = field->grab().toImage();
    auto inkIn = [&](int x) {
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            ink += qGray(picture.pixel(x, y)) < 128 && qAlpha(picture.pixel(x, y)) > 200;
        return ink;
    };
    int last = picture.width() - 1;
    while (last > 0 && inkIn(last) == 0) --last;
    EXPECT_GE(inkIn(last), 12);
}

} // namespace
} // namespace ruvo::testing
