#include "RenderHarness.h"

#include "AppUI/Support/LookPalette.h"
#include "Drawing/LookColours.h"
#include "Support/InterFont.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace ruvo::renders {

QPalette desktopPalette(Appearance appearance) {
    QPalette p;
    bool dark = appearance == Appearance::dark;
    QColor window = dark ? QColor(0x2b, 0x2b, 0x2d) : QColor(0xee, 0xee, 0xef);
    QColor text = dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 217);
    QColor accent = dark ? QColor(0x0a, 0x84, 0xff) : QColor(0x00, 0x7a, 0xff);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Base, dark ? QColor(0x1e, 0x1e, 0x1e) : Qt::white);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::Highlight, accent);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        // The text at half strength, as Qt derives it, but from this appearance's text.
        QColor placeholder = text;
        placeholder.setAlpha(128);
        p.setColor(group, QPalette::PlaceholderText, placeholder);
        // The style etches disabled text with the light colour: a desktop's is a shade above the window's.
        p.setColor(group, QPalette::Light, dark ? window.lighter(125) : QColor(Qt::white));
    }
    // Greyed disabled text.
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Look::withOpacity(text, 0.3));
    return p;
}

QPalette palette(Appearance appearance) { return LookPalette::application(desktopPalette(appearance)); }

std::vector<State>& registry() {
    static std::vector<State> all;
    return all;
}

bool registerState(State state) {
    registry().push_back(std::move(state));
    return true;
}

const std::vector<State>& states() { return registry(); }

} // namespace ruvo::renders

namespace {

using namespace ruvo;

std::string outputFolder() { return std::string(RUVO_RENDER_OUTPUT); }

// Paints one state in one appearance: every frame to its PNG.
void paintState(const renders::State& state, renders::Appearance appearance) {
    std::unique_ptr<AnimationTimeline> timeline(AnimationTimeline::manual(renders::Context::startTime, 7));
    ViewEnvironment environment(*timeline);
    renders::Context context{*timeline, environment, appearance};
    QWidget canvas;
    canvas.setAttribute(Qt::WA_DontShowOnScreen);
    canvas.setPalette(renders::palette(appearance));
    canvas.setAutoFillBackground(true);
    std::unique_ptr<QWidget> view = state.make(context);
    ASSERT_NE(view, nullptr) << state.name;
    view->setParent(&canvas);
    view->adjustSize();
    view->move(state.margin, state.margin);
    canvas.resize(view->size() + QSize(2 * state.margin, 2 * state.margin));
    canvas.show();
    QCoreApplication::processEvents();
    if (state.prepare) state.prepare(*view, context);
    // Laying out on screen, or what was prepared, may have changed the view's size; a change of size
    // inside may take a few turns to reach the top.
    for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
    canvas.resize(view->size() + QSize(2 * state.margin, 2 * state.margin));

    const char* suffix = appearance == renders::Appearance::light ? "light" : "dark";
    for (std::size_t i = 0; i < state.frames.size(); ++i) {
        timeline->setTime(renders::Context::startTime + state.frames[i]);
        QCoreApplication::processEvents();
        QImage image((QSizeF(canvas.size()) * renders::pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(renders::pixelRatio);
        image.fill(Qt::transparent);
        canvas.render(&image);
        std::string name = state.name + "-" + suffix;
        if (state.frames.size() > 1) name += "-frame" + std::to_string(i + 1);
        std::string path = outputFolder() + "/" + name + ".png";
        ASSERT_TRUE(image.save(QString::fromStdString(path))) << path;

        // Something was painted besides the background.
        QRgb background = image.pixel(0, 0);
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x) painted = image.pixel(x, y) != background;
        EXPECT_TRUE(painted) << path << " shows nothing";
    }
}

class RenderTest : public ::testing::Test {
public:
    explicit RenderTest(const renders::State& state) : state_(state) {}
    void TestBody() override {
        paintState(state_, renders::Appearance::light);
        paintState(state_, renders::Appearance::dark);
    }

private:
    const renders::State& state_;
};

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    bool listing = ::testing::GTEST_FLAG(list_tests);
    if (!listing) {
        if (!ruvo::testing::pinInterFont()) {
            std::fprintf(stderr, "renders: the Inter font is missing (install fonts-inter)\n");
            return 1;
        }
        std::filesystem::create_directories(outputFolder());
    }
    for (const auto& state : renders::states()) {
        // A filter reads '-' as the start of its negative patterns: with it in the name, no filter
        // (nor a test runner that passes one per test) could select the render.
        std::string testName = state.name;
        std::replace(testName.begin(), testName.end(), '-', '_');
        ::testing::RegisterTest("Render", testName.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [&state]() -> ::testing::Test* { return new RenderTest(state); });
    }
    return RUN_ALL_TESTS();
}
