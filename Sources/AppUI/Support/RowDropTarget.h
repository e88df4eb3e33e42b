#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace ruvo {

class AppModel;

// Makes a row a drop destination for the item id that item rows drag as plain text. While a drag
// that carries text is over the row, the row counts as targeted; a drop hands the id (the first line
// of the text) to `take` when `accepts` allows it and is refused otherwise.
class RowDropTarget : public QObject {
    Q_OBJECT
public:
    using Accepts = std::function<bool(const std::string& id)>;
    using Take = std::function<void(const std::string& id)>;

    RowDropTarget(QWidget* row, Accepts accepts, Take take);

    // Whether a row of the model's sections has this id: text from elsewhere names none.
    static bool isListed(const AppModel& model, const std::string& id);

signals:
    void targetedChanged(bool targeted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The id a dropped text carries; none for empty text.
    static std::optional<std::string> droppedID(const QString& text);
    void setTargeted(bool targeted);
    bool drop(const QString& text);

    Accepts accepts_;
    Take take_;
    bool targeted_ = false;
};

} // namespace ruvo
