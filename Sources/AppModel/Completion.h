#pragma once

#include <coroutine>
#include <utility>
#include <vector>

namespace ruvo {

// The end of a piece of main-thread work that any number of tasks await; awaiting it once it has
// completed returns at once. Completing resumes the waiting tasks in the order they came.
class Completion {
public:
    void complete() {
        if (complete_) return;
        complete_ = true;
        for (auto waiter : std::exchange(waiters_, {})) waiter.resume();
    }

    auto operator co_await() {
        struct Awaiter {
            Completion& completion;
            bool await_ready() const noexcept { return completion.complete_; }
            void await_suspend(std::coroutine_handle<> waiter) { completion.waiters_.push_back(waiter); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    bool complete_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace ruvo
