#pragma once

#include <QBoxLayout>
#include <QWidget>

#include <map>
#include <memory>
#include <set>
#include <utility>

namespace ruvo {

// Widgets kept by key in a box layout, in the order of a list of values: the widget of a key that
// the new list still holds survives (with its hover, timers and motion) and is handed the new value;
// new keys get new widgets and the widgets of keys that left are removed. The layout holds these
// widgets from index `first` on (whatever stands before them is left alone).
//
// Several lists may share one key space (each list with a layout of its own): a key shows in one
// list of the space at a time, and a key that leaves one list and enters another within one update
// of the space keeps its widget, which moves into the other list's layout.
template <typename Key, typename Widget>
class KeyedWidgets {
public:
    class Space;

    // While an update lives, widgets whose key left a list wait for another list of the space to
    // claim them; when it ends, the ones left unclaimed are removed. Reconciling a list outside an
    // update is an update of its own.
    class Update {
    public:
        explicit Update(std::shared_ptr<Space> space) : space_(std::move(space)) { space_->begin(); }
        Update(const Update&) = delete;
        Update& operator=(const Update&) = delete;
        ~Update() { space_->end(); }

    private:
        std::shared_ptr<Space> space_;
    };

    class Space : public std::enable_shared_from_this<Space> {
    public:
        static std::shared_ptr<Space> make() { return std::shared_ptr<Space>(new Space); }

        [[nodiscard]] Update update() { return Update(this->shared_from_this()); }

        // The widget of a key in any list of the space, or null.
        Widget* find(const Key& key) const {
            auto found = entries_.find(key);
            return found == entries_.end() ? nullptr : found->second.widget;
        }

    private:
        friend class KeyedWidgets;
        friend class Update;
        struct Entry {
            Widget* widget;
            QBoxLayout* layout;
        };

        Space() = default;

        void begin() { ++depth_; }
        void end() {
            if (--depth_ > 0) return;
            claimed_.clear();
            for (auto& [key, widget] : std::exchange(released_, {}))
                // Later: the widget may be the one whose event led to this change.
                widget->deleteLater();
        }

        std::map<Key, Entry> entries_;
        // Within the current update: which list claimed a key, and the widgets whose key left a list.
        std::map<Key, QBoxLayout*> claimed_;
        std::map<Key, Widget*> released_;
        int depth_ = 0;
    };

    explicit KeyedWidgets(QBoxLayout* layout = nullptr, int first = 0, std::shared_ptr<Space> space = Space::make())
        : layout_(layout), first_(first), space_(std::move(space)) {}

    // `keyOf(value)` gives a value's key, `make(value)` a new widget and `update(widget, value)` hands
    // a kept widget its new value. A key repeated in `values`, or already claimed by another list of
    // the space in this update, shows its first value only.
    template <typename Values, typename KeyOf, typename Make, typename UpdateValue>
    void reconcile(const Values& values, KeyOf keyOf, Make make, UpdateValue update) {
        Update scope(space_);
        auto& entries = space_->entries_;
        std::map<Key, Widget*> before = widgets();
        std::set<Key> kept;
        for (const auto& value : values) {
            Key key = keyOf(value);
            if (kept.contains(key)) continue;
            if (auto claim = space_->claimed_.try_emplace(key, layout_).first; claim->second != layout_) continue;
            auto [widget, moved] = take(key);
            if (widget)
                update(*widget, value);
            else
                widget = make(value);
            int at = first_ + int(kept.size());
            if (layout_->indexOf(widget) != at) {
                layout_->removeWidget(widget);
                layout_->insertWidget(at, widget);
            }
            // Taking a widget into another parent, or its release, hid it.
            if (moved) widget->show();
            entries.insert_or_assign(key, typename Space::Entry{widget, layout_});
            kept.insert(std::move(key));
        }
        for (auto& [key, widget] : before) {
            if (kept.contains(key)) continue;
            entries.erase(key);
            layout_->removeWidget(widget);
            widget->hide();
            space_->released_.insert_or_assign(key, widget);
        }
    }

    // The widget of a key in this list, or null.
    Widget* find(const Key& key) const {
        auto found = space_->entries_.find(key);
        return found == space_->entries_.end() || found->second.layout != layout_ ? nullptr : found->second.widget;
    }
    // The widgets of this list by key.
    std::map<Key, Widget*> widgets() const {
        std::map<Key, Widget*> widgets;
        for (auto& [key, entry] : space_->entries_)
            if (entry.layout == layout_) widgets.emplace(key, entry.widget);
        return widgets;
    }
    bool empty() const {
        for (auto& [key, entry] : space_->entries_)
            if (entry.layout == layout_) return false;
        return true;
    }
    const std::shared_ptr<Space>& space() const { return space_; }

private:
    // The widget the space holds for a key, and whether it comes from elsewhere: this list's, another
    // list's or one released in this update; it leaves wherever it was.
    std::pair<Widget*, bool> take(const Key& key) {
        auto& entries = space_->entries_;
        if (auto found = entries.find(key); found != entries.end()) {
            auto [widget, layout] = found->second;
            if (layout == layout_) return {widget, false};
            layout->removeWidget(widget);
            entries.erase(found);
            return {widget, true};
        }
        if (auto found = space_->released_.find(key); found != space_->released_.end()) {
            Widget* widget = found->second;
            space_->released_.erase(found);
            return {widget, true};
        }
        return {nullptr, false};
    }

    QBoxLayout* layout_;
    int first_;
    std::shared_ptr<Space> space_;
};

} // namespace ruvo
