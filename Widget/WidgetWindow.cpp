#include "Widget/WidgetWindow.h"

#include "DesktopKit/Translucency.h"
#include "Widget/WidgetPlacement.h"
#include "Widget/WidgetProgramLog.h"
#include "WindowSystem/PeerWindows.h"
#include "WindowSystem/WindowStates.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <optional>
#include <string>

namespace ruvo {
namespace {

// Where a release lands that must reach no control: far outside every widget.
const QPointF nowhere(-100000, -100000);

} // namespace

WidgetWindow::WidgetWindow(WidgetFamily family, QWidget* content, std::string configurationPath,
                           RuvoWidgetConfiguration configuration, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), family_(family), content_(content),
      configurationPath_(std::move(configurationPath)), configuration_(std::move(configuration)),
      // Qt's drag distance: a press that moves a whole point less is a tap.
      drag_(QApplication::startDragDistance() - 1) {
    setWindowTitle(QStringLiteral("Ruvo"));
    QSize size = WidgetFamilies::size(family).toSize();
    setFixedSize(size);
    translucent_ = Translucency::request(*this);
    if (content_) {
        content_->setParent(this);
        content_->setGeometry(0, 0, size.width(), size.height());
    }
    // The content's rows come and go with every entry, so presses are watched for the whole program.
    qApp->installEventFilter(this);
    {
        // Placed before it is made, so that the X window is made at its place (Qt tells the server a hidden window's
        // moves only once it shows it), and both in one step for the other programs: a widget started meanwhile waits,
        // then sees this one.
        PeerWindows::ServerGrab grab;
        placeInitially();
        create();
    }
    if (QWindow* window = windowHandle()) {
        WindowStates::set(window,
                          {WindowStates::State::below, WindowStates::State::skipTaskbar, WindowStates::State::skipPager,
                           WindowStates::State::sticky},
                          true);
        WindowStates::setOnAllDesktops(window, true);
    }
}

WidgetWindow::~WidgetWindow() { qApp->removeEventFilter(this); }

void WidgetWindow::placeInitially() {
    if (configuration_.place) {
        QRect wanted(QPoint(configuration_.place->x, configuration_.place->y), size());
        for (QScreen* screen : QGuiApplication::screens()) {
            // Kept only while enough of it stays on a screen to be dragged back.
            if (screen->geometry().intersected(wanted).width() >= 40 &&
                screen->geometry().intersected(wanted).height() >= 40) {
                move(wanted.topLeft());
                return;
            }
        }
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Qt names its windows' class after the application: the other widgets are the windows of that class.
        auto others = PeerWindows::frames(QGuiApplication::applicationName().toStdString());
        move(WidgetPlacement::initialPlace(size(), screen->availableGeometry(), others).topLeft());
    }
}

void WidgetWindow::chooseSortOrder(WidgetSortOrder order) {
    if (order == configuration_.sortOrder) return;
    configuration_.sortOrder = order;
    if (!configuration_.save(configurationPath_))
        qCWarning(widgetProgramLog, "cannot write the widget's configuration %s", configurationPath_.c_str());
    emit sortOrderChanged(order);
}

QMenu* WidgetWindow::makeContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QMenu* orders = menu->addMenu(QString::fromStdString(Localization::text("Ordenar por", language_)));
    auto* group = new QActionGroup(orders);
    group->setExclusive(true);
    for (WidgetSortOrder order : WidgetSortOrders::all) {
        QAction* action = orders->addAction(
            QString::fromStdString(Localization::text(WidgetSortOrders::displayText(order), language_)));
        action->setCheckable(true);
        action->setChecked(order == configuration_.sortOrder);
        group->addAction(action);
        QPointer<WidgetWindow> self(this);
        connect(action, &QAction::triggered, this, [self, order] {
            if (self) self->chooseSortOrder(order);
        });
    }
    return menu;
}

bool WidgetWindow::isOwn(QObject* object) const {
    if (!object || !object->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(object);
    return widget == this || isAncestorOf(widget);
}

bool WidgetWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu: break;
    default: return false;
    }
    if (!isOwn(watched)) return false;
    if (event->type() == QEvent::ContextMenu) {
        auto* context = static_cast<QContextMenuEvent*>(event);
        makeContextMenu(this)->popup(context->globalPos());
        return true;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            drag_.press(mouse->globalPosition());
            pressWindowPosition_ = pos();
        }
        return false;
    case QEvent::MouseMove: {
        if (!(mouse->buttons() & Qt::LeftButton)) return false;
        std::optional<QPointF> moved = drag_.move(mouse->globalPosition());
        if (!moved) return false;
        move(pressWindowPosition_ + moved->toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (mouse->button() != Qt::LeftButton || !drag_.release()) return false;
        savePlace();
        // The pressed control still hears of the release, but outside itself: no click.
        QMouseEvent outside(QEvent::MouseButtonRelease, nowhere, nowhere, Qt::LeftButton, Qt::NoButton,
                            mouse->modifiers(), mouse->pointingDevice());
        QCoreApplication::sendEvent(watched, &outside);
        return true;
    }
    default: return false;
    }
}

void WidgetWindow::savePlace() {
    configuration_.place = RuvoWidgetConfiguration::Place{x(), y()};
    if (!configuration_.save(configurationPath_))
        qCWarning(widgetProgramLog, "cannot write the widget's configuration %s", configurationPath_.c_str());
}

void WidgetWindow::paintEvent(QPaintEvent*) {
    // Where a compositor blends the corners the content's rounded glass is all there is; elsewhere
    // nothing may show through, so the ground is the glass's dark up to square corners.
    if (translucent_) return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(28, 28, 30));
}

} // namespace ruvo
