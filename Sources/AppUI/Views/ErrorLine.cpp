/*
 * Shows one model error under an item row: an orange icon and the message, then a separator and a
 * link-styled button when the error offers an action, then a dismiss button. setError stores a
 * changed error and apply() refreshes the message and the action's visibility and title. Clicks go
 * through perform(), which maps the action kind onto a model call or onto opening a local file.
 * The dismiss button asks the model to drop the error of this row's id.
 */
#include "AppUI/Views/ErrorLine.h"

#include "AppUI/Support/DesktopActions.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/SymbolLabel.h"
#include "AppUI/Views/ViewContext.h"
#include "DesktopKit/UiText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QUrl>

namespace ruvo {

ErrorLine::ErrorLine(AppModel::RowError error, std::string rowID, ViewContext& context, QWidget* parent)
    : QWidget(parent), error_(std::move(error)), rowID_(std::move(rowID)), model_(context.model()) {
    setObjectName("errorLine");
    QFont detail = Look::font(font(), Look::TextStyle::detail);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);

    // The colour is taken from the palette at the time of the call, so changeEvent sets it again
    // whenever the palette changes.
    icon_ = new SymbolLabel("exclamationmark.circle.fill", 11, ViewTextLine::Tone::primary);
    icon_->setObjectName("errorIcon");
    icon_->setColour(Look::orange(palette()));
    layout->addWidget(icon_, 0, Qt::AlignVCenter);

    message_ = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::secondary);
    message_->setObjectName("errorMessage");
    layout->addWidget(message_, 0, Qt::AlignVCenter);

    separator_ = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::tertiary);
    separator_->setText(QStringLiteral("·"));
    layout->addWidget(separator_, 0, Qt::AlignVCenter);

    action_ = new PlainButton(QString(), detail, PlainButton::Tone::accent);
    action_->setObjectName("errorAction");
    action_->setLinkStyle(true);
    // The action is read at click time, so after setError the button acts on the new error without
    // being reconnected.
    connect(action_, &QAbstractButton::clicked, this, [this] {
        if (error_.action) perform(*error_.action);
    });
    layout->addWidget(action_, 0, Qt::AlignVCenter);
    // Nothing stretches before the space, so it stretches itself.
    Look::addFlexibleSpace(*layout, 0);
    layout->addStretch(1);

    auto* dismissButton = new PlainButton(QString(), detail, PlainButton::Tone::tertiary);
    dismissButton->setObjectName("dismissError");
    dismissButton->setSymbol("xmark", 8, Symbols::Weight::bold);
    QString dismissTitle = uiText("Dispensar", model_.language());
    dismissButton->setToolTip(dismissTitle);
    dismissButton->setAccessibleName(dismissTitle);
    connect(dismissButton, &QAbstractButton::clicked, this, &ErrorLine::dismiss);
    layout->addWidget(dismissButton, 0, Qt::AlignVCenter);
    // Fills in the message and action of the first error; until this call the labels are empty.
    apply();
}

void ErrorLine::setError(AppModel::RowError error) {
    // An equal error leaves every widget untouched.
    if (error == error_) return;
    error_ = std::move(error);
    apply();
}

void ErrorLine::apply() {
    message_->setText(error_.message);
    bool hasAction = error_.action.has_value();
    separator_->setVisible(hasAction);
    action_->setVisible(hasAction);
    // The title is localised in the model's language as it is at this moment.
    if (hasAction) action_->setTitle(QString::fromStdString(label(*error_.action, model_.language())));
}

std::string ErrorLine::label(const AppModel::ErrorAction& action, Language language) {
    switch (action.kind) {
    case AppModel::ErrorAction::Kind::showItem: return Localization::text("Ver processo", language);
    case AppModel::ErrorAction::Kind::openLog: return Localization::text("Ver log", language);
    case AppModel::ErrorAction::Kind::forceStop: return Localization::text("Forçar encerramento", language);
    }
    // Reached only for a kind outside the three handled above; the link then gets an empty title.
    return {};
}

void ErrorLine::perform(const AppModel::ErrorAction& action) {
    switch (action.kind) {
    // showItem expands the target row by making its id the model's expanded id. openLog treats the
    // target as a local file path.
    case AppModel::ErrorAction::Kind::showItem: model_.setExpandedID(action.target); break;
    case AppModel::ErrorAction::Kind::openLog:
        DesktopActions::open(QUrl::fromLocalFile(QString::fromStdString(action.target)));
        break;
    case AppModel::ErrorAction::Kind::forceStop: model_.forceStop(action.target); break;
    }
}

void ErrorLine::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) icon_->setColour(Look::orange(palette()));
    QWidget::changeEvent(event);
}

void ErrorLine::dismiss() { model_.dismissError(rowID_); }

} // namespace ruvo
