#pragma once

#include <QObject>

#include <array>
#include <optional>

namespace ruvo {

class AnimationTimeline;

// What a container hands down at construction to every view inside it that needs no model: the views' clock and
// the values that change while a view lives (Option held to force stops, glyph motion paused while the content is
// hidden, motion reduced). Each value has a signal, sent only when the value really changes. An environment made
// inside another (a container within a container) shares its clock and takes every value from the outer one until
// it sets that value itself: the nearest container decides. The outer environment outlives the inner one.
class ViewEnvironment : public QObject {
    Q_OBJECT
public:
    explicit ViewEnvironment(AnimationTimeline& timeline, QObject* parent = nullptr);
    // Inside `outer`, which must not be null.
    explicit ViewEnvironment(const ViewEnvironment* outer, QObject* parent = nullptr);

    AnimationTimeline& timeline() const { return timeline_; }

    // Whether a stop forces, while the container's Option key is held; false by default.
    bool isForcing() const { return value(forcing); }
    void setForcing(bool forcing);
    // Whether glyphs stand still, while the container's content is out of sight; false by default.
    bool glyphMotionPaused() const { return value(glyphMotion); }
    void setGlyphMotionPaused(bool paused);
    // Whether nothing may move at all; false by default. A container's own takes the desktop's (DesktopMotion).
    bool reduceMotion() const { return value(motion); }
    void setReduceMotion(bool reduce);

signals:
    void isForcingChanged(bool forcing);
    void glyphMotionPausedChanged(bool paused);
    void reduceMotionChanged(bool reduce);

private:
    enum Key { forcing, glyphMotion, motion, keyCount };
    bool value(Key key) const;
    void set(Key key, bool value);
    void announce(Key key);

    AnimationTimeline& timeline_;
    const ViewEnvironment* outer_ = nullptr;
    // The values set here; unset ones come from the outer environment.
    std::array<std::optional<bool>, keyCount> own_;
};

} // namespace ruvo
