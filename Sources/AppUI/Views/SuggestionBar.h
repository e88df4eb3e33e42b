#pragma once

#include "AppModel/AppModel.h"
#include "Persistence/HistoryEntry.h"

#include <QWidget>

namespace ruvo {

class ViewContext;
class PlainButton;

// The one-line bar that proposes pinning an item the user keeps running by hand: "Você roda <name>
// com frequência", a "Fixar" button and a close button. Both buttons act on the model's current
// suggestion.
class SuggestionBar : public QWidget {
    Q_OBJECT
public:
    SuggestionBar(HistoryEntry suggestion, ViewContext& context, QWidget* parent = nullptr);

    const HistoryEntry& suggestion() const { return suggestion_; }
    void setSuggestion(HistoryEntry suggestion);

    // The sentence as drawn in `width`: the whole when it fits, else shortened in its middle as one
    // sentence, keeping as much as fits, with the place of the name's semibold run in it.
    struct Sentence {
        QString text;
        int nameStart = 0;
        int nameLength = 0;
        bool operator==(const Sentence&) const = default;
    };
    static Sentence sentence(const QString& before, const QString& name, const QString& after, const QFont& regular,
                             const QFont& semibold, double width);
    // How wide the sentence is drawn, its name in semibold.
    static double width(const Sentence& sentence, const QFont& regular, const QFont& semibold);
    // The sentence at the bar's current width.
    Sentence shownSentence() const;

    void accept();
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The whole sentence for assistive technologies, however it is shortened on screen.
    void applySentenceWords();

    HistoryEntry suggestion_;
    AppModel& model_;
    QWidget* sentence_;
};

} // namespace ruvo
