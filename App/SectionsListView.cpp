/*
 * Shows the model's sections as plain text in one label: each section's title with its row count,
 * then each row's title indented by four spaces. The text is rebuilt in full on every
 * sectionsChanged signal and once at construction.
 */
#include "App/SectionsListView.h"

#include "AppUI/AppModel.h"
#include "AppUI/Glyph/CategoryStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ruvo {

SectionsListView::SectionsListView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), label_(new QLabel(this)) {
    setObjectName(QStringLiteral("sectionsList"));
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(label_);
    connect(&model_, &AppModel::sectionsChanged, this, &SectionsListView::showSections);
    // Filled at once, so the label is not empty before the first change signal.
    showSections();
}

QString SectionsListView::text() const { return label_->text(); }

void SectionsListView::showSections() {
    QStringList lines;
    for (const auto& section : model_.sections()) {
        const auto& style = CategoryStyle::of(section.category, model_.language());
        // A section titled "Tools" with two rows gives the line "Tools (2)".
        lines << QString::fromStdString(style.title) + QStringLiteral(" (%1)").arg(section.rows.size());
        for (const auto& row : section.rows) lines << QStringLiteral("    ") + QString::fromStdString(row.title);
    }
    // Only when the model has no sections; a section without rows still gives its title line.
    if (lines.isEmpty()) lines << QStringLiteral("Ruvo");
    label_->setText(lines.join(u'\n'));
}

} // namespace ruvo
