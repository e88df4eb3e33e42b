#pragma once

// The shell over a model test's model, on the offscreen platform without a tray, its widget link in
// the test's folder.
#include "App/AppDelegate.h"
#include "AppModel/ModelTestSupport.h"
#include "AppUI/QtApplication.h"

namespace ruvo::testing {

class ShellTest : public ModelTest {
protected:
    ShellTest() { application(); }

    // Over `made`, or a new model when none is given.
    void launch(std::unique_ptr<AppModel> made = nullptr) {
        AppDelegateOptions options;
        options.clock = clock;
        options.widgetStore = SharedStore(folder / "container");
        options.bridge.reloadTimelines = [] {};
        options.trayAvailable = [] { return false; };
        delegate = std::make_unique<AppDelegate>(made ? std::move(made) : newModel(), Preferences(preferencesPath()),
                                                 std::move(options));
        delegate->applicationDidFinishLaunching();
    }

    std::unique_ptr<AppDelegate> delegate;
};

} // namespace ruvo::testing
