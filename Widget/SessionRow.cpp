/*
 * Builds one session row: a state-dependent symbol beside a title and a detail line. Compact rows
 * show the project as the title and only the status word below it. Full rows show the session
 * title over "project · status". A completed click anywhere on the row emits `linkRequested` with
 * the session's link.
 */
#include "Widget/SessionRow.h"

#include "DesktopKit/UiText.h"
#include "Drawing/LookColours.h"
#include "Widget/WidgetLook.h"
#include "Widget/WidgetMotion.h"
#include "Widget/WidgetSymbol.h"
#include "Widget/WidgetText.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace ruvo {

SessionRow::SessionRow(WidgetSession session, bool compact, Language language, QWidget* parent)
    : QWidget(parent), session_(std::move(session)) {
    using State = WidgetSession::State;
    const State state = session_.state;
    WidgetSymbol::Style style;
    // Only a session awaiting approval gets the exclamation bubble; the other states share the
    // sparkle.
    style.name = state == State::needsApproval ? "exclamationmark.bubble.fill" : "sparkle";
    style.pointSize = 11;
    style.weight = Symbols::Weight::medium;
    // Working sessions glow in the tint, with a shadow at half its opacity. Approval is orange,
    // and waiting is dimmed to 0.6 opacity. A state not listed keeps the style's defaults.
    switch (state) {
    case State::working:
        style.colour = tint();
        style.shadow = Look::withOpacity(tint(), 0.5);
        break;
    case State::needsApproval: style.colour = WidgetLook::orange(); break;
    case State::waitingForInput:
        style.colour = WidgetLook::secondary();
        style.opacity = 0.6;
        break;
    }
    symbol_ = new WidgetSymbol(style);
    // The same key as the view's row key, so the view animates the symbol's style when the state
    // changes.
    symbol_->setProperty(WidgetMotion::keyProperty, QString::fromStdString("session:" + session_.id));
    const QString project = QString::fromStdString(session_.project);
    title_ = new WidgetText(compact ? project : QString::fromStdString(session_.title), 11.5, QFont::Medium,
                            WidgetLook::primary());
    const QString word = status(state, language);
    detail_ = new WidgetText(compact ? word : project + QStringLiteral(" · ") + word, 9.5, QFont::Normal,
                             state == State::needsApproval ? WidgetLook::orange() : WidgetLook::secondary());

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);
    // Centred beside the single-line compact text, top-aligned beside the taller full text.
    stack->addWidget(symbol_, 0, compact ? Qt::AlignVCenter : Qt::AlignTop);
    stack->addLayout(texts, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The name joins both lines, e.g. "title, project · trabalhando".
    setAccessibleName(title_->text() + QStringLiteral(", ") + detail_->text());
}

QString SessionRow::status(WidgetSession::State state, Language language) {
    switch (state) {
    case WidgetSession::State::working: return uiText("trabalhando", language);
    case WidgetSession::State::needsApproval: return uiText("precisa de aprovação", language);
    case WidgetSession::State::waitingForInput: return uiText("aguardando você", language);
    }
    // Reached only by a state outside the three cases; it gives an empty string.
    return {};
}

QUrl SessionRow::link(const WidgetSession& session) {
    if (auto url = session.url()) {
        // Strict parsing: a URL that does not parse cleanly falls back to opening the application.
        QUrl parsed = QUrl::fromEncoded(QByteArray::fromStdString(*url), QUrl::StrictMode);
        if (parsed.isValid()) return parsed;
    }
    return QUrl(QStringLiteral("ruvo://open"));
}

QColor SessionRow::tint() { return QColor::fromRgbF(0.93f, 0.58f, 0.47f); }

void SessionRow::mousePressEvent(QMouseEvent* event) { click_.press(*event); }

void SessionRow::mouseReleaseEvent(QMouseEvent* event) {
    // The link is computed at click time from the stored session.
    if (click_.release(*event, rect())) emit linkRequested(link(session_));
}

} // namespace ruvo
