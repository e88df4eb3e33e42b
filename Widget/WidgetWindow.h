#pragma once

#include "Base/Localization.h"
#include "DesktopKit/WindowDrag.h"
#include "Widget/RuvoWidgetConfiguration.h"
#include "Widget/WidgetFamily.h"
#include "Widget/WidgetSortOrder.h"

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <string>

class QMenu;

namespace ruvo {

// The widget on the desktop: a frameless window of the family's size, kept below other windows on
// every desktop and out of the taskbar and pager, moved by dragging anywhere on it. A press that moves
// less than the drag distance, in a straight line, is a tap for the content; once it has turned into a drag, its
// release reaches the content outside every control, so a drag never fires a button or a link. Remembers its place
// (once per drag) and sort order in the instance's configuration file; without a stored place it opens where it
// covers no other widget (see WidgetPlacement).
class WidgetWindow : public QWidget {
    Q_OBJECT

public:
    // `content` becomes the window's child, filling it.
    WidgetWindow(WidgetFamily family, QWidget* content, std::string configurationPath,
                 RuvoWidgetConfiguration configuration, QWidget* parent = nullptr);
    ~WidgetWindow() override;

    WidgetFamily family() const { return family_; }
    QWidget* content() const { return content_; }
    const RuvoWidgetConfiguration& configuration() const { return configuration_; }
    // The language of the context menu.
    void setLanguage(Language language) { language_ = language; }
    bool isDragging() const { return drag_.isDragging(); }
    // Whether the corners are rounded (a compositor gives translucency).
    bool isTranslucent() const { return translucent_; }

    // Chooses an order as the context menu does: stored, then announced.
    void chooseSortOrder(WidgetSortOrder order);
    // The context menu as it is shown: "Ordenar por" with both orders, the current one checked.
    QMenu* makeContextMenu(QWidget* parent);

signals:
    void sortOrderChanged(ruvo::WidgetSortOrder order);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isOwn(QObject* object) const;
    void placeInitially();
    void savePlace();

    WidgetFamily family_;
    QPointer<QWidget> content_;
    std::string configurationPath_;
    RuvoWidgetConfiguration configuration_;
    Language language_ = Language::portuguese;
    bool translucent_ = false;
    WindowDrag drag_;
    QPoint pressWindowPosition_;
};

} // namespace ruvo
