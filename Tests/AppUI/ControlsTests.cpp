/*
 * Checks how the application's controls are drawn by grabbing them as images and counting pixels
 * near a given colour. It covers the red of a destructive menu entry, the accent fill of the
 * new-group card's default button, and the caret and selection of the inline rename field. It also
 * checks that disabled buttons and menu entries stay legible, using the WCAG contrast ratio over
 * colours from LookPalette. The last test checks that the object returned by LookPalette::follow
 * keeps the application's disabled colours when the desktop palette changes, and that deleting it
 * stops this.
 */
#include "AppUI/Support/Look.h"
#include "AppUI/Support/LookPalette.h"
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
#include <QStyle>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace ruvo::testing {
namespace {

// Pixels of `image` inside `area` within a small distance of `colour`, opaque ones only.
int pixelsOf(const QImage& image, const QColor& colour, QRect area = {}) {
    // A null area means the whole image.
    if (area.isNull()) area = image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            QColor pixel = image.pixelColor(x, y);
            // Distance is the sum of the absolute channel differences. For example, (250, 10, 0)
            // against pure red (255, 0, 0) gives 5 + 10 + 0 = 15, which is under 24 and counts,
            // provided its alpha is above 200.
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
    // The menu is made with no parent, so the unique_ptr deletes it.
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
        // More than 10 red pixels in the entry's rectangle counts as drawn in red, which leaves
        // room for stray pixels near the colour.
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
        // The share is the fraction of all the button's pixels that are close to the accent
        // colour.
        return double(pixelsOf(picture, accent)) / (picture.width() * picture.height());
    };
    struct Step {
        const char* what;
        bool ticked;
    };
    for (const Step& step : {Step{"nothing ticked", false}, Step{"one ticked", true}, Step{"unticked", false}}) {
        // A toggle happens only when the ticked state differs from the one the step wants. The
        // steps therefore go from none, to api ticked, to none again.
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
    // The window is made active and another field holds the focus, so the name field must take the
    // focus itself.
    QApplication::setActiveWindow(&window);
    other.setFocus();
    auto* field = new InlineNameField(
        "Loja web", [](const std::string&) {}, [] {}, Language::portuguese, *timeline, &window);
    field->setGeometry(10, 10, 200, 20);
    field->show();
    auto highlighted = [&] { return pixelsOf(field->grab().toImage(), field->palette().color(QPalette::Highlight)); };
    // Before the delay passes, the field has no focus and draws no selection.
    EXPECT_EQ(highlighted(), 0);
    // The delay is divided by 1000 to turn milliseconds into the seconds that advance takes.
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
    // The scan moves left from the right edge to the last column that holds dark, opaque pixels. A
    // caret there is at least 12 pixels tall.
    int last = picture.width() - 1;
    while (last > 0 && inkIn(last) == 0) --last;
    EXPECT_GE(inkIn(last), 12);
}

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    // Each sRGB channel is linearised, then weighted into a relative luminance.
    auto luminance = [](const QColor& colour) {
        auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    double la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 to 21. For example, white on black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` painted over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom) { return Look::mix(bottom, QColor(top.rgb()), top.alphaF()); }

// What a desktop hands the application: its own greyed disabled text, and a light colour that styles etch
// disabled text with (magenta here, so that an etched copy is found).
QPalette desktopPalette(bool dark) {
    QPalette desktop =
        dark ? QPalette(QColor(0x3c, 0x3c, 0x3e), QColor(0x2b, 0x2b, 0x2d)) : QApplication::style()->standardPalette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        desktop.setColor(group, QPalette::Light, QColor(255, 0, 255));
    return desktop;
}

TEST(DisabledControls, DisabledButtonsAndMenuEntriesAreLegibleWithoutAnEtchedCopyInBothLooks) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QPalette installed = LookPalette::application(desktopPalette(dark));
        const QColor window = installed.color(QPalette::Active, QPalette::Window);

        // "Salvar" (the default button) and "Salvar e iniciar", disabled.
        for (bool isDefault : {true, false}) {
            PushButton button(isDefault ? "Salvar" : "Salvar e iniciar");
            button.setDefault(isDefault);
            button.setPalette(installed);
            button.setEnabled(false);
            // A disabled button's title takes the palette's disabled text colour. It is then
            // measured against the button's fill laid over the window colour.
            EXPECT_EQ(button.titleColour(), LookPalette::disabledText(installed));
            QColor bezel = over(button.fillColour(), window);
            EXPECT_GE(contrast(over(button.titleColour(), bezel), bezel), 2.8) << button.title().toStdString();
            // Still unlike an enabled title.
            EXPECT_LT(contrast(over(button.titleColour(), bezel), bezel),
                      contrast(over(Look::primary(installed), bezel), bezel));
        }

        // A menu with a disabled entry, painted by the application's style.
        Menu menu;
        menu.setPalette(installed);
        menu.addAction("Iniciar todos");
        QAction* disabled = menu.addAction("Parar todos");
        disabled->setEnabled(false);
        menu.adjustSize();
        // The menu is rendered at device pixel ratio 2, so the entry's geometry is doubled to find
        // its pixels in the image.
        QImage picture(menu.size() * 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        picture.fill(Qt::transparent);
        menu.render(&picture);
        QRect line = menu.actionGeometry(disabled);
        QRect entry(line.topLeft() * 2, line.size() * 2);
        // A magenta pixel would be a copy of the text drawn in the desktop's Light colour.
        EXPECT_EQ(pixelsOf(picture, QColor(255, 0, 255), entry), 0) << "an etched copy";
        // The pixel two in from the entry's corner is taken as the background. The strongest
        // contrast against it is the text's.
        QColor background = picture.pixelColor(entry.left() + 2, entry.top() + 2);
        double strongest = 0;
        for (int y = entry.top(); y <= entry.bottom(); ++y)
            for (int x = entry.left(); x <= entry.right(); ++x)
                strongest = std::max(strongest, contrast(picture.pixelColor(x, y), background));
        EXPECT_GE(strongest, 2.8) << "the disabled entry's text";
    }
}

// The colours of the disabled group that the application's palette sets.
std::vector<QColor> disabledColours(const QPalette& palette) {
    std::vector<QColor> colours;
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Light})
        colours.push_back(palette.color(QPalette::Disabled, role));
    return colours;
}

TEST(DisabledControls, TheApplicationKeepsTheLooksDisabledColoursOverWhatTheDesktopGives) {
    // The saved palette is restored at the end, so that later tests see the original.
    const QPalette saved = QApplication::palette();
    QObject* following = LookPalette::follow(*qApp);
    EXPECT_EQ(disabledColours(QApplication::palette()), disabledColours(LookPalette::application(saved)));
    // The desktop's palette changes, to another look and back.
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(desktopPalette(dark));
        const QPalette now = QApplication::palette();
        EXPECT_EQ(now.color(QPalette::Active, QPalette::WindowText),
                  desktopPalette(dark).color(QPalette::Active, QPalette::WindowText));
        EXPECT_EQ(disabledColours(now), disabledColours(LookPalette::application(desktopPalette(dark))));
        // The disabled button text is the desktop's active button text at half opacity. A fully
        // transparent Light colour draws no etched copy.
        EXPECT_EQ(now.color(QPalette::Disabled, QPalette::ButtonText),
                  Look::withOpacity(desktopPalette(dark).color(QPalette::Active, QPalette::ButtonText), 0.5));
        EXPECT_EQ(now.color(QPalette::Disabled, QPalette::Light).alpha(), 0);
    }
    // Once the following object is deleted, a new desktop palette stands as given.
    delete following;
    QApplication::setPalette(desktopPalette(true));
    EXPECT_EQ(disabledColours(QApplication::palette()), disabledColours(desktopPalette(true))) << "no longer followed";
    QApplication::setPalette(saved);
}

} // namespace
} // namespace ruvo::testing
