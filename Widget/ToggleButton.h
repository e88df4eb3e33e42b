#pragma once

#include "Base/Localization.h"
#include "Widget/ClickGesture.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

namespace ruvo {

class WidgetMotion;

// The round start/stop button of item and group rows. A click asks for the opposite of the published
// state; while busy it shows the state being reached and cannot be clicked.
class ToggleButton : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 20;

    // Its accessible name says what a click does, in the language.
    ToggleButton(QString id, bool isRunning, bool appearsRunning, bool busy, Language language,
                 QWidget* parent = nullptr);

    const QString& id() const { return id_; }
    bool isRunning() const { return isRunning_; }
    bool appearsRunning() const { return appearsRunning_; }
    bool busy() const { return busy_; }
    // "stop.fill" while it appears running, else "play.fill".
    const char* symbol() const;
    // The change from the symbol shown before, with the replace effect, while the button is on screen.
    void replaceFrom(std::string previousSymbol);
    bool isReplacing() const;
    const std::string& previousSymbol() const { return previous_; }
    // Asked at each left press whether the button takes it; a press it does not take does nothing.
    void setPressGuard(std::function<bool()> guard) { pressGuard_ = std::move(guard); }

signals:
    void toggleRequested(QString itemID, bool start);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString id_;
    bool isRunning_;
    bool appearsRunning_;
    bool busy_;
    ClickGesture click_;
    std::function<bool()> pressGuard_;
    std::string previous_;
    WidgetMotion* motion_;
};

} // namespace ruvo
