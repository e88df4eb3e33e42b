#include "AppUI/Support/LookPalette.h"

#include "Drawing/LookColours.h"

#include <QApplication>
#include <QEvent>

namespace ruvo::LookPalette {
namespace {

constexpr double disabledOpacity = 0.5;

// Puts the application's palette back over the desktop's each time the desktop's changes.
class Follower : public QObject {
public:
    explicit Follower(QApplication& application) : QObject(&application) {
        application.installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::ApplicationPaletteChange) apply();
        return false;
    }

private:
    // The active colours follow the desktop; what is derived from them is derived again. Setting the
    // palette sends the change once more, which then finds nothing to do.
    static void apply() {
        QPalette current = QApplication::palette();
        QPalette wanted = application(current);
        if (wanted != current) QApplication::setPalette(wanted);
    }
};

} // namespace

QColor disabledText(const QPalette& palette) {
    return Look::withOpacity(palette.color(QPalette::Active, QPalette::WindowText), disabledOpacity);
}

QPalette application(const QPalette& desktop) {
    QPalette palette = desktop;
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role,
                         Look::withOpacity(desktop.color(QPalette::Active, role), disabledOpacity));
    // Styles draw disabled text a second time, a pixel lower right, in this colour.
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    return palette;
}

QObject* follow(QApplication& application) { return new Follower(application); }

} // namespace ruvo::LookPalette
