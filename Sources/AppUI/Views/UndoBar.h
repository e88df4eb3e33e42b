#pragma once

#include "AppModel/AppModel.h"

#include <QWidget>

namespace ruvo {

class ViewContext;
class PlainButton;
class PlainLabel;

// The strip after a bulk stop: the model's notice, "Desfazer" (start the stopped items again) and a
// close button (forget the notice).
class UndoBar : public QWidget {
    Q_OBJECT
public:
    UndoBar(AppModel::UndoNotice notice, ViewContext& context, QWidget* parent = nullptr);

    const AppModel::UndoNotice& notice() const { return notice_; }
    void setNotice(AppModel::UndoNotice notice);

    PlainButton* undoButton() const { return undo_; }
    PlainButton* closeButton() const { return close_; }
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel::UndoNotice notice_;
    AppModel& model_;
    PlainLabel* message_;
    PlainButton* undo_;
    PlainButton* close_;
};

} // namespace ruvo
