#pragma once

#include "RenderHarness.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;

namespace ruvo::renders {

// A picture of what the desktop shows in a window of its own (a menu, a help text), standing in a
// render where that window would stand over the view. Those windows take the application's palette,
// not the view's: here the appearance's, as the program installs it over the desktop's.
class Snapshot : public QWidget {
public:
    explicit Snapshot(QImage image, QWidget* parent = nullptr);

    const QImage& image() const { return image_; }

    // Paints a widget, shown or not, as the harness paints its views.
    static QImage of(QWidget& widget);
    // The menu as it opens; with `open`, that entry is highlighted and its submenu stands beside it.
    static std::unique_ptr<QWidget> menu(QMenu& menu, Appearance appearance, QAction* open = nullptr);
    // The help text that `target` shows for the pointer resting at `point` (its coordinates); null
    // when it shows none.
    static QImage helpText(QWidget& target, QPoint point, Appearance appearance);
    // Shows that help text inside `holder` where the desktop puts it (below and right of the pointer,
    // kept inside the holder's width), and grows the holder to take it in; false when there is none.
    static bool placeHelpText(QWidget& holder, QWidget& target, QPoint point, Appearance appearance);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace ruvo::renders
