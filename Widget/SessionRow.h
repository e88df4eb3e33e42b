#pragma once

#include "Base/Localization.h"
#include "SharedState/WidgetSession.h"

#include <QString>
#include <QUrl>
#include <QWidget>

namespace ruvo {

class WidgetSymbol;
class WidgetText;

// One Claude Code session; the whole row is a link into the application.
class SessionRow : public QWidget {
    Q_OBJECT

public:
    SessionRow(WidgetSession session, bool compact, Language language, QWidget* parent = nullptr);

    // "trabalhando", "precisa de aprovação" or "aguardando você" in the language.
    static QString status(WidgetSession::State state, Language language);
    // The session's link, "ruvo://open" when none can be formed.
    static QUrl link(const WidgetSession& session);
    // The session colour of a working session.
    static QColor tint();

    const WidgetSession& session() const { return session_; }
    WidgetSymbol& symbol() const { return *symbol_; }
    WidgetText& title() const { return *title_; }
    WidgetText& detailText() const { return *detail_; }

signals:
    void linkRequested(QUrl url);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WidgetSession session_;
    bool pressed_ = false;
    WidgetSymbol* symbol_ = nullptr;
    WidgetText* title_ = nullptr;
    WidgetText* detail_ = nullptr;
};

} // namespace ruvo
