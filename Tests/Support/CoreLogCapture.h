#pragma once

#include "Base/CoreLog.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ruvo::testing {

// Collects the core libraries' log lines, from any thread, while it exists.
class CoreLogCapture {
public:
    CoreLogCapture() {
        // Shared with the sink, so a line logged while the capture ends finds its state alive.
        CoreLog::setSink([state = state_](std::string_view line) {
            std::lock_guard lock(state->mutex);
            state->lines.emplace_back(line);
        });
    }
    ~CoreLogCapture() { CoreLog::setSink({}); }
    CoreLogCapture(const CoreLogCapture&) = delete;
    CoreLogCapture& operator=(const CoreLogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(state_->mutex);
        return state_->lines;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace ruvo::testing
