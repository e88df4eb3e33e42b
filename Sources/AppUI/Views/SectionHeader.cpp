/*
 * Lays out a fixed-height row where leading widgets go before a stretch and trailing ones after
 * it.
 */
#include "AppUI/Views/SectionHeader.h"

#include <QHBoxLayout>

namespace ruvo {

SectionHeader::SectionHeader(int spacing, QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
    setObjectName("sectionHeader");
    setFixedHeight(stripHeight);
    row_->setContentsMargins(0, 0, trailingInset, 0);
    row_->setSpacing(spacing);
    row_->addStretch(1);
}

// leadingCount_ is the stretch's index, so each leading widget lands just before the stretch, in
// the order added.
void SectionHeader::addLeading(QWidget* widget) { row_->insertWidget(leadingCount_++, widget, 0, Qt::AlignVCenter); }

void SectionHeader::addTrailing(QWidget* widget) { row_->addWidget(widget, 0, Qt::AlignVCenter); }

} // namespace ruvo
