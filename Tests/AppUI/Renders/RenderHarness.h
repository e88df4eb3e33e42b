#pragma once

// The render harness: paints views offscreen in named states, light and dark, to PNG files in the
// build folder (renders/<name>-light.png, ...), with the Inter font pinned so renders are stable.
//
// To add a view state, register it once from any source file of this program:
//
//     RUVO_RENDER(myViewExpanded) {
//         return renders::State{"my-view-expanded", [](renders::Context& context) {
//             auto view = std::make_unique<MyView>(...);
//             return view;
//         }};
//     }
//
// Registration happens while the program's statics are being made: it only records the state, and
// `make` and `prepare` (which run in the test) are where the library is touched.
// Each registered state is one test: it makes the view, shows it, and paints one PNG per frame time
// and appearance. A state with several frame times moves the harness's clock between them.

#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/ViewEnvironment.h"

#include <QPalette>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::renders {

enum class Appearance { light, dark };

// Device pixels per point of every picture.
inline constexpr double pixelRatio = 2;

// What a view state is made with: a clock that stands still unless a frame moves it (starting at
// `startTime`), with seeded random offsets, an environment on that clock for views that need no model,
// and the appearance being painted.
struct Context {
    AnimationTimeline& timeline;
    ViewEnvironment& environment;
    Appearance appearance;
    static constexpr double startTime = 1000;

    // Plays the views' motions out (fades, springs) and puts the clock back, so that the glyphs stay
    // on the frame being painted.
    void settle() {
        double now = timeline.now();
        timeline.advance(5);
        timeline.setTime(now);
    }
};

struct State {
    using Make = std::function<std::unique_ptr<QWidget>(Context&)>;
    State() = default;
    State(std::string name, Make make) : name(std::move(name)), make(std::move(make)) {}

    std::string name; // letters, digits and "-": the test's and the files' name
    Make make;
    // Seconds after the view is made at which a frame is painted; one PNG each.
    std::vector<double> frames{0};
    // Run after the view is shown and before the first frame (hover, scroll, a phase change, ...).
    std::function<void(QWidget&, Context&)> prepare;
    // Paints on a plain background of this margin around the view.
    int margin = 8;
};

// The two looks as a desktop hands them to an application: greyed disabled text, and a light colour
// a shade above the window's, which styles etch disabled text with.
QPalette desktopPalette(Appearance appearance);
// The palettes renders are painted in: the application's over the desktop's, as the program installs it.
QPalette palette(Appearance appearance);

bool registerState(State state);
const std::vector<State>& states();

} // namespace ruvo::renders

#define RUVO_RENDER_CONCAT_(a, b) a##b
#define RUVO_RENDER_CONCAT(a, b) RUVO_RENDER_CONCAT_(a, b)
// Registers the state returned by the block that follows.
#define RUVO_RENDER(identifier)                                                                                        \
    static ::ruvo::renders::State RUVO_RENDER_CONCAT(renderState_, identifier)();                                      \
    [[maybe_unused]] static const bool RUVO_RENDER_CONCAT(renderRegistered_, identifier) =                             \
        ::ruvo::renders::registerState(RUVO_RENDER_CONCAT(renderState_, identifier)());                                \
    static ::ruvo::renders::State RUVO_RENDER_CONCAT(renderState_, identifier)()
