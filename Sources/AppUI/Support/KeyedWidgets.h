#pragma once

#include <QBoxLayout>
#include <QWidget>

#include <map>

namespace ruvo {

// Widgets kept by key in a box layout, in the order of a list of values: the widget of a key that
// the new list still holds survives (with its hover, timers and motion) and is handed the new value;
// new keys get new widgets and the widgets of keys that left are removed. The layout holds these
// widgets from index `first` on (whatever stands before them is left alone).
template <typename Key, typename Widget>
class KeyedWidgets {
public:
    explicit KeyedWidgets(QBoxLayout* layout = nullptr, int first = 0) : layout_(layout), first_(first) {}

    // `keyOf(value)` gives a value's key, `make(value)` a new widget and `update(widget, value)` hands
    // a kept widget its new value. A key repeated in `values` shows its first value only.
    template <typename Values, typename KeyOf, typename Make, typename Update>
    void reconcile(const Values& values, KeyOf keyOf, Make make, Update update) {
        std::map<Key, Widget*> kept;
        for (const auto& value : values) {
            Key key = keyOf(value);
            if (kept.contains(key)) continue;
            Widget* widget;
            if (auto found = widgets_.find(key); found != widgets_.end()) {
                widget = found->second;
                update(*widget, value);
                widgets_.erase(found);
            } else {
                widget = make(value);
            }
            int at = first_ + int(kept.size());
            kept.emplace(std::move(key), widget);
            if (layout_->indexOf(widget) != at) {
                layout_->removeWidget(widget);
                layout_->insertWidget(at, widget);
            }
        }
        for (auto& [key, widget] : widgets_) {
            layout_->removeWidget(widget);
            widget->hide();
            // Later: the widget may be the one whose event led to this change.
            widget->deleteLater();
        }
        widgets_ = std::move(kept);
    }

    // The widget of a key, or null.
    Widget* find(const Key& key) const {
        auto found = widgets_.find(key);
        return found == widgets_.end() ? nullptr : found->second;
    }
    const std::map<Key, Widget*>& widgets() const { return widgets_; }
    bool empty() const { return widgets_.empty(); }

private:
    QBoxLayout* layout_;
    int first_;
    std::map<Key, Widget*> widgets_;
};

} // namespace ruvo
