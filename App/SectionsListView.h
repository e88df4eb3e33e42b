#pragma once

#include <QWidget>

class QLabel;

namespace ruvo {

class AppModel;

// Stands in for the popover's real content until that view exists: the model's sections and their
// rows' titles as plain text, kept current.
class SectionsListView : public QWidget {
    Q_OBJECT

public:
    explicit SectionsListView(AppModel& model, QWidget* parent = nullptr);

    // The text shown now.
    QString text() const;

private:
    void showSections();

    AppModel& model_;
    QLabel* label_;
};

} // namespace ruvo
