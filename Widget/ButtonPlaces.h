#pragma once

#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <map>

namespace ruvo {

// Where each start/stop button of the widget stands and since when, by a key of its own (its row's id
// and what it asks for) over the rebuilds of the rows. A button takes a press only once it has stood
// where it is for the desktop's double-click interval: the application answers a click within a
// fraction of a second, the rows move, and the second click of a double click must not land on a button
// that the first one's change moved under the pointer or turned into its opposite.
class ButtonPlaces {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit ButtonPlaces(Clock clock = &std::chrono::steady_clock::now);

    // The desktop's double-click interval.
    static std::chrono::milliseconds interval();

    void setClock(Clock clock) { clock_ = std::move(clock); }
    // The buttons shown now, each by its key at its place (all in one widget's coordinates); a button that
    // is new or has moved counts from now, and those no longer shown are forgotten.
    void update(const std::map<QString, QRect>& places);
    // Whether the button of `key`, now at `place`, takes a press. A place other than the one recorded
    // counts from now, and takes none.
    bool takesPress(const QString& key, const QRect& place);

private:
    struct Place {
        QRect rect;
        std::chrono::steady_clock::time_point since;
    };

    Clock clock_;
    std::map<QString, Place> places_;
};

} // namespace ruvo
