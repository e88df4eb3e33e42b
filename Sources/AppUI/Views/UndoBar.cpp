/*
 * Builds the row shown after a bulk stop: a stop symbol, the notice's message, a stretch, an
 * accent "Desfazer" button and a small close button, all at one text size. The two buttons call
 * the model's undo and dismissUndo. setNotice only replaces the message text. paintEvent draws a
 * faint row background inset from the sides and the bottom. The layout margins add inner padding
 * on top of that inset, so the content sits inside the background.
 */
#include "AppUI/Views/UndoBar.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PlainLabel.h"
#include "AppUI/Views/SymbolLabel.h"
#include "AppUI/Views/ViewContext.h"
#include "DesktopKit/UiText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace ruvo {
namespace {

constexpr double textSize = 11.5;
// Outside the strip's background, and inside it.
constexpr int outerSide = 8, outerBottom = 8;
constexpr int innerSide = 12, innerVertical = 7;

} // namespace

UndoBar::UndoBar(AppModel::UndoNotice notice, ViewContext& context, QWidget* parent)
    : QWidget(parent), notice_(std::move(notice)), model_(context.model()) {
    setObjectName("undoBar");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // Sides and bottom take the outer inset plus the inner padding, so content sits 20 in from
    // each side and 15 above the bottom, inside the strip paintEvent draws. The top has only the
    // inner 7.
    row->setContentsMargins(outerSide + innerSide, innerVertical, outerSide + innerSide, outerBottom + innerVertical);
    row->setSpacing(6);

    row->addWidget(new SymbolLabel("stop.circle", textSize, ViewTextLine::Tone::secondary), 0, Qt::AlignVCenter);

    message_ = new PlainLabel(textSize, QFont::Normal, PlainLabel::Tone::secondary);
    message_->setObjectName("undoMessage");
    row->addWidget(message_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    undo_ = new PlainButton(uiText("Desfazer", model_.language()), Look::font(*this, textSize, QFont::Medium),
                            PlainButton::Tone::accent);
    undo_->setObjectName("undoButton");
    row->addWidget(undo_, 0, Qt::AlignVCenter);

    close_ = new PlainButton(QString(), Look::font(font(), 8, QFont::Bold), PlainButton::Tone::tertiary);
    close_->setObjectName("undoCloseButton");
    close_->setSymbol("xmark", 8, Symbols::Weight::bold);
    close_->setAccessibleName(uiText("Dispensar", model_.language()));
    row->addWidget(close_, 0, Qt::AlignVCenter);

    // The model is held through a QPointer, so a click that arrives after the model is gone does
    // nothing.
    QPointer<AppModel> owner(&model_);
    connect(undo_, &QAbstractButton::clicked, this, [owner] {
        // The task runs on by itself; failures become row errors in the model.
        if (owner) owner->undo();
    });
    connect(close_, &QAbstractButton::clicked, this, [owner] {
        if (owner) owner->dismissUndo();
    });
    // Passing notice_ gives setNotice a copy, which it moves back into notice_ before filling the
    // label.
    setNotice(notice_);
}

void UndoBar::setNotice(AppModel::UndoNotice notice) {
    notice_ = std::move(notice);
    message_->setText(QString::fromStdString(notice_.message));
}

QString UndoBar::message() const { return message_->text(); }

void UndoBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The strip leaves 8 on each side and below, the same inset the layout margins keep.
    QRectF strip = QRectF(rect()).adjusted(outerSide, 0, -outerSide, -outerBottom);
    Look::paintRowBackground(painter, strip, Look::withOpacity(Look::primary(palette()), 0.06));
}

} // namespace ruvo
