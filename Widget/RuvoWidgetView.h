#pragma once

#include "Base/Date.h"
#include "Base/Localization.h"
#include "Widget/ButtonPlaces.h"
#include "Widget/ClickGesture.h"
#include "Widget/Entry.h"
#include "Widget/WidgetFamily.h"
#include "Widget/WidgetLayout.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace ruvo {

// The whole widget for one timeline entry, at its family's fixed size: the glass, the header and the
// rows of the family's layout, or a status message. Drawn dark whatever the desktop's appearance, in
// the language the application published. Its corners are rounded in a window with a translucent
// background (where a compositor runs), square otherwise.
class RuvoWidgetView : public QWidget {
    Q_OBJECT

public:
    static constexpr int contentMargin = 12;
    static constexpr double cornerRadius = 22;

    explicit RuvoWidgetView(WidgetFamily family, QWidget* parent = nullptr);

    WidgetFamily family() const { return family_; }
    const Entry& entry() const { return entry_; }
    Language language() const { return language_; }

    // Shows the entry; its relative times count from the last `setNow`, or from the entry's date before one.
    void setEntry(const Entry& entry);
    // Redraws the relative start times for this moment.
    void setNow(Date now);
    // The clock that times how long each start/stop button has stood in its place (a test's own).
    void setButtonClock(ButtonPlaces::Clock clock) { buttonPlaces_.setClock(std::move(clock)); }

    // The rows this view shows for its entry.
    WidgetLayout widgetLayout() const;
    // The snapshot's running items, shown or not.
    int runningCount() const;

    // Where a click on the closed application's widget leads.
    static QUrl openLink();

signals:
    // A row's start/stop button: the item or group id and whether to start it.
    void toggleRequested(QString itemID, bool start);
    // A session row, or the closed application's widget.
    void linkRequested(QUrl url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();
    // Where the start/stop buttons stand now, in this view.
    void recordButtonPlaces();
    void fillMessage(QBoxLayout& stack, const char* title, const char* subtitle);
    QWidget* header();
    QWidget* section(const char* title);
    QWidget* itemRow(const WidgetItem& item, bool compact);
    QWidget* groupRow(const WidgetGroup& group, bool compact);
    QWidget* sessionRow(const WidgetSession& session, bool compact);
    void fillSmall(QBoxLayout& stack, const WidgetLayout& layout);
    void fillMedium(QBoxLayout& stack, const WidgetLayout& layout);
    void fillLarge(QBoxLayout& stack, const WidgetLayout& layout);
    void fillExtraLarge(QBoxLayout& stack, const WidgetLayout& layout);
    Date now() const;

    WidgetFamily family_;
    Entry entry_;
    Language language_;
    std::optional<Date> now_;
    ClickGesture click_;
    ButtonPlaces buttonPlaces_;
    QWidget* content_ = nullptr;
};

} // namespace ruvo
