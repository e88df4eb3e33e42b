#pragma once

// What the main-thread tasks (QCoro::Task) of the model, the views and the program share: the clock of
// their pauses and the cancellation that ends them early.
//
// A task awaits only what a named local holds (`auto refreshed = model->refresh(); co_await refreshed;`),
// never a call or any other expression. g++ 12 miscompiles some co_await expressions: with a
// conditional operator as the operand it frees the awaited task while that task still runs (a use after
// free under AddressSanitizer), and a future awaited that way never resumes. Plain calls came out right,
// but the named local is the one form that is right in every shape, and a machine can check it
// (scripts/check-awaits.sh, run by CI).

#include "Base/Date.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace ruvo {

// Shared by a main-thread task and whoever may end it: the task checks it after every await, and a
// pause waiting on it ends at once when it is cancelled.
class Cancellation {
public:
    bool isCancelled() const { return cancelled_; }
    // Marks it cancelled; a pause waiting on it ends inside this call, so the paused task runs on to its
    // next await or its end before cancel() returns. Call it where that task may run.
    void cancel();

private:
    friend class ModelClock;
    bool cancelled_ = false;
    std::function<void()> wake_;
};

// "Now" and the pauses of the application model, on the main thread. Pauses are measured on a clock
// that keeps counting while the computer sleeps; tests drive a virtual clock instead of waiting.
class ModelClock {
public:
    virtual ~ModelClock();

    // The wall-clock date.
    virtual Date now() const = 0;
    // Seconds on the pause clock, from an arbitrary origin.
    virtual double uptime() const = 0;

    // Ends `seconds` later on the pause clock, or at once when `cancellation` is (or becomes) cancelled;
    // a pause cut short is no error. The caller must stay on the main thread.
    QCoro::Task<> pause(double seconds, std::shared_ptr<Cancellation> cancellation = {});

    // How many pauses are waiting now.
    size_t pendingPauses() const { return sleepers_.size(); }
    // The end of the earliest waiting pause on the pause clock.
    std::optional<double> earliestEnd() const;

protected:
    ModelClock() = default;
    // Resumes every pause whose end is at or before `uptime()`, earliest first.
    void resumeDuePauses();
    // Told whenever the earliest end changes; absent when no pause waits.
    virtual void earliestEndChanged(std::optional<double> end) = 0;

private:
    class PauseAwaiter;
    using Key = std::pair<double, uint64_t>;

    void add(Key key, std::coroutine_handle<> handle, std::shared_ptr<Cancellation> cancellation);
    void resume(Key key);

    struct Sleeper {
        std::coroutine_handle<> handle;
        std::shared_ptr<Cancellation> cancellation;
    };
    std::map<Key, Sleeper> sleepers_;
    uint64_t serial_ = 0;
};

// The machine's clocks: the wall clock for dates, the boot-time clock for pauses, so that a pause
// that spans a suspend ends on time once the computer wakes.
class BootClock final : public ModelClock {
public:
    BootClock();
    ~BootClock() override;

    Date now() const override;
    double uptime() const override;

protected:
    void earliestEndChanged(std::optional<double> end) override;

private:
    struct Timer;
    std::unique_ptr<Timer> timer_;
};

} // namespace ruvo
