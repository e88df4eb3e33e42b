#pragma once

#include "AppModel/AppModel.h"

#include <QWidget>

#include <string>

namespace ruvo {

class ViewContext;
class PlainButton;
class SymbolLabel;
class ViewTextLine;

// The line under an item row that carries an error: the model's message, the one follow-up it offers
// and a button that dismisses the error. It keeps nothing: the error lives in the model.
class ErrorLine : public QWidget {
    Q_OBJECT
public:
    ErrorLine(AppModel::RowError error, std::string rowID, ViewContext& context, QWidget* parent = nullptr);

    const AppModel::RowError& error() const { return error_; }
    void setError(AppModel::RowError error);

    // The title of an action's link.
    static std::string label(const AppModel::ErrorAction& action, Language language);
    void perform(const AppModel::ErrorAction& action);
    void dismiss();

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply();

    AppModel::RowError error_;
    std::string rowID_;
    AppModel& model_;
    SymbolLabel* icon_;
    ViewTextLine* message_;
    ViewTextLine* separator_;
    PlainButton* action_;
};

} // namespace ruvo
