#include "Snapshot.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace ruvo::renders {
namespace {

// The appearance's palette as the application gives it to windows of their own, with help texts on the
// base colour.
QPalette windowPalette(Appearance appearance) {
    QPalette p = palette(appearance);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::ToolTipBase, p.color(group, QPalette::Base));
        p.setColor(group, QPalette::ToolTipText, p.color(QPalette::Active, QPalette::Text));
    }
    return p;
}

QWidget* shownHelpText() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "qtooltip_label" && widget->isVisible()) return widget;
    return nullptr;
}

} // namespace

Snapshot::Snapshot(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
    setFixedSize(image_.deviceIndependentSize().toSize());
}

void Snapshot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), image_);
}

QImage Snapshot::of(QWidget& widget) {
    widget.ensurePolished();
    QImage image((QSizeF(widget.size()) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

std::unique_ptr<QWidget> Snapshot::menu(QMenu& menu, Appearance appearance, QAction* open) {
    QPalette colours = windowPalette(appearance);
    menu.setPalette(colours);
    // What the menu does as it opens (entries that follow the model refresh here).
    emit menu.aboutToShow();
    menu.adjustSize();
    auto holder = std::make_unique<QWidget>();
    QRect bounds;
    QMenu* submenu = open ? open->menu() : nullptr;
    if (open) menu.setActiveAction(open);
    auto* main = new Snapshot(of(menu), holder.get());
    bounds = main->geometry();
    if (submenu) {
        // Hovering an entry may have opened its submenu as a window: the picture stands for it.
        submenu->hide();
        submenu->setPalette(colours);
        emit submenu->aboutToShow();
        submenu->adjustSize();
        QStyle* style = submenu->style();
        QRect entry = menu.actionGeometry(open);
        int inset = style->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, submenu) +
                    style->pixelMetric(QStyle::PM_MenuVMargin, nullptr, submenu);
        QPoint at(entry.right() + 1 + menu.style()->pixelMetric(QStyle::PM_SubMenuOverlap, nullptr, &menu),
                  std::max(0, entry.top() - inset));
        auto* side = new Snapshot(of(*submenu), holder.get());
        side->move(at);
        bounds |= side->geometry();
    }
    holder->setFixedSize(bounds.size());
    return holder;
}

QImage Snapshot::helpText(QWidget& target, QPoint point, Appearance appearance) {
    QToolTip::setPalette(windowPalette(appearance));
    QHelpEvent help(QEvent::ToolTip, point, target.mapToGlobal(point));
    QCoreApplication::sendEvent(&target, &help);
    QWidget* tip = shownHelpText();
    if (!tip) return {};
    tip->setPalette(windowPalette(appearance));
    QImage image = of(*tip);
    // Gone at once (hiding it the usual way leaves it shown for a while), so the next one is new.
    tip->hide();
    tip->deleteLater();
    return image;
}

bool Snapshot::placeHelpText(QWidget& holder, QWidget& target, QPoint point, Appearance appearance) {
    QImage image = helpText(target, point, appearance);
    if (image.isNull()) return false;
    auto* tip = new Snapshot(std::move(image), &holder);
    // Where the desktop places a help text: 2 points right of the pointer and 16 below it.
    QPoint pointer = target.mapTo(&holder, point);
    int x = std::clamp(pointer.x() + 2, 0, std::max(0, holder.width() - tip->width()));
    tip->move(x, pointer.y() + 16);
    tip->show();
    QRect bounds = holder.rect() | tip->geometry();
    holder.setFixedSize(bounds.size());
    return true;
}

} // namespace ruvo::renders
