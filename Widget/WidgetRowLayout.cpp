#include "Widget/WidgetRowLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace ruvo::WidgetRowLayout {

void arrange(QWidget& row, QWidget& symbol, QWidget& title, QWidget* detail, QWidget& button) {
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addWidget(&title);
    if (detail) texts->addWidget(detail);

    auto* stack = new QHBoxLayout(&row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    stack->addWidget(&symbol, 0, Qt::AlignVCenter);
    stack->addLayout(texts, 1);
    // Qt puts no spacing beside a spacer: the stack's own on both sides of the least 4.
    stack->addSpacing(spacing + 4 + spacing);
    stack->addWidget(&button, 0, Qt::AlignVCenter);
    row.setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace ruvo::WidgetRowLayout
