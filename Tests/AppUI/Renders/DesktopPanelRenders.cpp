#include "RenderHarness.h"
#include "SceneModel.h"

#include "AppUI/Views/DesktopPanelGlass.h"
#include "AppUI/Views/DesktopPanelView.h"
#include "AppUI/Views/ViewContext.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using renders::Scene;
using renders::SceneModel;
using renders::typicalDay;

const std::string shopSession = "5f0c2c1e-8a8b-4c1a-9e0a-3b2f4d5e6a7b";

// The panel as its window shows it: the glass, and the content view on it, at a window size.
class PanelScene : public QWidget {
public:
    PanelScene(const Scene& scene, renders::Context& context, QSize size, bool shaded, bool translucent)
        : scene_(scene), context_(scene_.model(), context.timeline) {
        setFixedSize(size);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        glass_ = new DesktopPanelGlass;
        glass_->setEnvironment(&context_.environment());
        glass_->setShaded(shaded);
        glass_->setTranslucent(translucent);
        view_ = new DesktopPanelView(
            context_, [] {}, [] {}, glass_);
        layout->addWidget(glass_);
    }
    ~PanelScene() override { delete glass_; }

    DesktopPanelView& view() { return *view_; }

private:
    SceneModel scene_;
    ViewContext context_;
    DesktopPanelGlass* glass_;
    DesktopPanelView* view_;
};

constexpr QSize narrowSize(374, 640);
constexpr QSize wideSize(749, 560);

// The typical day without any Claude session; the plan's usage stays.
Scene withoutSessions() {
    Scene scene = typicalDay();
    scene.sessions.clear();
    return scene;
}

renders::State panelState(std::string name, Scene (*scene)(), QSize size, bool shaded, bool focused,
                          bool translucent = true) {
    renders::State state{std::move(name), [scene, size, shaded, translucent](renders::Context& context) {
                             return std::make_unique<PanelScene>(scene(), context, size, shaded, translucent);
                         }};
    state.prepare = [focused](QWidget& widget, renders::Context& context) {
        auto& view = static_cast<PanelScene&>(widget).view();
        // The pointer over the shop session: its rows are linked.
        if (focused) view.context().linkFocus().setFocus(AppModel::LinkFocus::session(shopSession));
        context.settle();
    };
    return state;
}

RUVO_RENDER(desktopPanelNarrowLinks) {
    return panelState("desktop-panel-narrow-links", typicalDay, narrowSize, false, true);
}

RUVO_RENDER(desktopPanelWideLinks) { return panelState("desktop-panel-wide-links", typicalDay, wideSize, false, true); }

// Two running sessions carry one session id: each has its row in the Claude column.
RUVO_RENDER(desktopPanelWideSessionsOfOneID) {
    return panelState("desktop-panel-wide-sessions-one-id", renders::sessionsOfOneID, wideSize, false, false);
}

// No session: the usage bar tops the narrow column; the wide layout is the process column alone.
RUVO_RENDER(desktopPanelNarrowNoSessions) {
    return panelState("desktop-panel-narrow-no-sessions", withoutSessions, narrowSize, false, false);
}

RUVO_RENDER(desktopPanelWideNoSessions) {
    return panelState("desktop-panel-wide-no-sessions", withoutSessions, wideSize, false, false);
}

// The shade of a panel that has the user's attention.
RUVO_RENDER(desktopPanelShaded) {
    return panelState("desktop-panel-narrow-shaded", typicalDay, narrowSize, true, false);
}

// Without a compositor: square corners and the same colours, opaque, unshaded and shaded.
RUVO_RENDER(desktopPanelOpaque) {
    return panelState("desktop-panel-narrow-opaque", withoutSessions, narrowSize, false, false, false);
}

RUVO_RENDER(desktopPanelOpaqueShaded) {
    return panelState("desktop-panel-narrow-opaque-shaded", withoutSessions, narrowSize, true, false, false);
}

RUVO_RENDER(desktopPanelEmpty) {
    return panelState(
        "desktop-panel-empty", [] { return Scene{}; }, QSize(320, 300), false, false);
}

} // namespace
} // namespace ruvo
