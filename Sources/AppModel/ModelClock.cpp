/*
 * Sleeping tasks are kept in a map keyed by end time and serial, so the earliest is always first
 * and equal ends resume in the order they were added. A pause registers its coroutine handle there
 * and, through its Cancellation's wake callback, lets cancel() resume it at once. Whenever the
 * earliest end changes, the subclass is told. BootClock reacts by arming an absolute boot-time
 * timer descriptor, whose readability makes the main thread resume every due pause. Pauses
 * therefore end only from the timer or a cancellation, never inside the call that added them.
 */
#include "AppModel/ModelClock.h"

#include "AppModel/ModelLog.h"
#include "Base/UniqueFd.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace ruvo {

void Cancellation::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    // The callback is taken out before it is called, so a second cancel does nothing. The resume
    // it triggers runs the paused task before cancel returns.
    if (auto wake = std::exchange(wake_, nullptr)) wake();
}

class ModelClock::PauseAwaiter {
public:
    PauseAwaiter(ModelClock& clock, double end, std::shared_ptr<Cancellation> cancellation)
        : clock_(clock), end_(end), cancellation_(std::move(cancellation)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        // The serial makes keys unique: two pauses ending at 5.0 get keys (5.0, 1) and (5.0, 2)
        // and resume in that order.
        clock_.add({end_, ++clock_.serial_}, handle, std::move(cancellation_));
    }
    void await_resume() const noexcept {}

private:
    ModelClock& clock_;
    double end_;
    std::shared_ptr<Cancellation> cancellation_;
};

ModelClock::~ModelClock() {
    // A cancellation that outlives the clock must not reach back into it.
    for (auto& [key, sleeper] : sleepers_)
        if (sleeper.cancellation) sleeper.cancellation->wake_ = nullptr;
}

QCoro::Task<> ModelClock::pause(double seconds, std::shared_ptr<Cancellation> cancellation) {
    // A token that is already cancelled returns at once, without registering.
    if (cancellation && cancellation->isCancelled()) co_return;
    // A negative, NaN or infinite length becomes zero. For example, -3 gives end = uptime(), which
    // is due at the next timer wake-up.
    double end = uptime() + (std::isfinite(seconds) && seconds > 0 ? seconds : 0);
    PauseAwaiter awaiter(*this, end, std::move(cancellation));
    co_await awaiter;
}

std::optional<double> ModelClock::earliestEnd() const {
    if (sleepers_.empty()) return std::nullopt;
    return sleepers_.begin()->first.first;
}

void ModelClock::add(Key key, std::coroutine_handle<> handle, std::shared_ptr<Cancellation> cancellation) {
    auto before = earliestEnd();
    // The callback captures this sleeper's key, so a cancel resumes exactly this pause.
    if (cancellation) cancellation->wake_ = [this, key] { resume(key); };
    sleepers_.emplace(key, Sleeper{handle, std::move(cancellation)});
    // Even a pause that is already due ends through the clock's wake-up, never inside this call.
    if (earliestEnd() != before) earliestEndChanged(earliestEnd());
}

void ModelClock::resume(Key key) {
    auto found = sleepers_.find(key);
    if (found == sleepers_.end()) return;
    auto before = earliestEnd();
    // The sleeper is moved out and erased before the resume, because the resumed task may add or
    // remove pauses and change the map.
    Sleeper sleeper = std::move(found->second);
    sleepers_.erase(found);
    // With the callback cleared, a later cancel of the same token no longer reaches the clock.
    if (sleeper.cancellation) sleeper.cancellation->wake_ = nullptr;
    if (earliestEnd() != before) earliestEndChanged(earliestEnd());
    sleeper.handle.resume();
}

void ModelClock::resumeDuePauses() {
    // A resumed task may add or cancel pauses, so the earliest one is looked up afresh each time.
    while (!sleepers_.empty() && sleepers_.begin()->first.first <= uptime()) resume(sleepers_.begin()->first);
}

namespace {

// For example, tv_sec 12 and tv_nsec 500000000 give 12.5.
double seconds(const timespec& time) { return static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9; }

} // namespace

// One timer descriptor on the boot-time clock, armed for the earliest pause.
struct BootClock::Timer {
    UniqueFd fd;
    // Declared after the descriptor, so it goes first.
    std::unique_ptr<QSocketNotifier> notifier;
};

BootClock::BootClock() : timer_(std::make_unique<Timer>()) {
    // CLOCK_BOOTTIME keeps counting across a suspend. Non-blocking mode lets the read in the
    // handler return instead of waiting.
    timer_->fd.reset(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!timer_->fd) {
        int error = errno;
        qCCritical(modelLog) << "no boot-time timer, so no pause ends:"
                             << std::generic_category().message(error).c_str();
        return;
    }
    timer_->notifier = std::make_unique<QSocketNotifier>(timer_->fd.get(), QSocketNotifier::Read);
    QObject::connect(timer_->notifier.get(), &QSocketNotifier::activated, [this] {
        uint64_t expirations = 0;
        // Reading clears the expiration count, so the descriptor stops being readable until the
        // timer is armed and fires again. An interrupted read is retried.
        while (::read(timer_->fd.get(), &expirations, sizeof expirations) < 0 && errno == EINTR) {}
        resumeDuePauses();
    });
}

BootClock::~BootClock() = default;

Date BootClock::now() const { return Date::now(); }

double BootClock::uptime() const {
    timespec time{};
    ::clock_gettime(CLOCK_BOOTTIME, &time);
    return seconds(time);
}

void BootClock::earliestEndChanged(std::optional<double> end) {
    // Without a descriptor nothing can be armed, and pauses end only through cancellation.
    if (!timer_->fd) return;
    // An all-zero setting disarms the timer when no pause waits. A zero interval makes each arming
    // fire once.
    itimerspec setting{};
    if (end) {
        // Zero would disarm the timer: a due end fires after the smallest step instead.
        double at = std::max(*end, 1e-9);
        setting.it_value.tv_sec = static_cast<time_t>(at);
        // The value is split into whole seconds and nanoseconds: 12.25 becomes tv_sec 12 and
        // tv_nsec 250000000.
        setting.it_value.tv_nsec = static_cast<long>((at - static_cast<double>(setting.it_value.tv_sec)) * 1e9);
        // 1e-9 times 1e9 can truncate to zero in floating point, so the nanosecond is set
        // explicitly.
        if (setting.it_value.tv_sec == 0 && setting.it_value.tv_nsec == 0) setting.it_value.tv_nsec = 1;
    }
    // With TFD_TIMER_ABSTIME the value is read as a point on the boot-time clock, the same origin
    // that uptime() uses.
    if (::timerfd_settime(timer_->fd.get(), TFD_TIMER_ABSTIME, &setting, nullptr) != 0) {
        int error = errno;
        qCWarning(modelLog) << "cannot arm the boot-time timer:" << std::generic_category().message(error).c_str();
    }
}

} // namespace ruvo
