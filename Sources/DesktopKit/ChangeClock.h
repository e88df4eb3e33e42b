#pragma once

namespace ruvo {

// The clock of one repainted change of a part (a text or a symbol giving way to another): a progress from 0
// to 1 that the part paints from. Each program runs its own: the views' timeline, the widget's animation.
class ChangeClock {
public:
    virtual ~ChangeClock() = default;

    // Starts again from 0; false when nothing may play now (the change is then immediate).
    virtual bool start() = 0;
    // Ends a change under way at once.
    virtual void finish() = 0;
    virtual bool isRunning() const = 0;
    // 0 when it starts, 1 at rest.
    virtual double progress() const = 0;
};

} // namespace ruvo
