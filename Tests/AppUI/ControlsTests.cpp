#include "AppUI/Support/Look.h"
#include "AppUI/Views/GroupRowView.h"
#include "AppUI/Views/Menu.h"
#include "ViewTestSupport.h"

#include <QAction>
#include <QImage>
#include <QMenu>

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

} // namespace
} // namespace ruvo::testing
