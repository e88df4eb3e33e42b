#pragma once

// What the shell's probe programs share: their lines on standard output, and their model over a scripted registry
// with the preferences and the store file their command line names.
#include "AppModel/AppModel.h"
#include "AppModel/BackgroundWriter.h"
#include "AppModel/ScriptedRegistry.h"
#include "AppModel/TestItems.h"

#include <QObject>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::testing {

// One line on standard output, flushed: the test reads it at once.
inline void say(const std::string& line) { std::cout << line << std::endl; }

// "<x> <y> <w> <h>" of a rectangle on the screen.
inline std::string place(const QRect& rect) {
    return std::to_string(rect.x()) + " " + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + " " +
           std::to_string(rect.height());
}

inline std::string place(const QWidget* widget) {
    return place(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

class ProbeModel {
public:
    ProbeModel(const std::string& preferencesPath, const std::string& storePath)
        : preferences(preferencesPath),
          store_(std::make_shared<Store>(storePath, BackgroundWriter::executor(writer_))) {}

    // A model over the store and the preferences, whose registry reports these items.
    std::unique_ptr<AppModel> make(std::vector<DetectedItem> items, AppModelOptions options = {}) {
        registry->setItems(std::move(items));
        return std::make_unique<AppModel>(registry, store_, preferences, std::move(options));
    }

    // From now on says "stopped <id>" ("<id>!" for a forced stop) as the registry is asked to stop an item: the
    // registry tells of nothing, it is asked.
    void reportStops() {
        QObject::connect(&stops_, &QTimer::timeout, [registry = registry, reported = size_t(0)]() mutable {
            auto stopped = registry->stopped();
            for (; reported < stopped.size(); ++reported) say("stopped " + stopped[reported]);
        });
        stops_.start(50);
    }

    Preferences preferences;
    const std::shared_ptr<ScriptedRegistry> registry = std::make_shared<ScriptedRegistry>();

private:
    std::shared_ptr<BackgroundWriter> writer_ = std::make_shared<BackgroundWriter>();
    std::shared_ptr<Store> store_;
    QTimer stops_;
};

} // namespace ruvo::testing
