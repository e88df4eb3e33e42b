#pragma once

#include "Support/ChildProcess.h"
#include "Support/Eventually.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace ruvo::testing {

inline long count(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

// A probe program whose standard input takes commands and whose standard output is read line by line.
class LineProbe {
public:
    using Lines = std::vector<std::string>;

    explicit LineProbe(ChildProcess::Options options) : child_(withPipes(std::move(options))) {}
    ~LineProbe() {
        // Asked first, so that it ends as it would on a desktop; killed when it does not.
        if (child_.signal(SIGTERM)) eventually([&] { return child_.hasEnded(); }, std::chrono::seconds(5));
    }

    bool started() const { return child_.started(); }
    pid_t pid() const { return child_.pid(); }
    void send(const std::string& line) { child_.send(line); }

    // Waits until `condition` holds for the lines read so far; false after ten seconds or once the
    // probe has ended without it.
    bool waitFor(const std::function<bool(const Lines&)>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition(lines_)) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            if (auto line = child_.readLine(std::min(left, std::chrono::milliseconds(100))))
                lines_.push_back(*line);
            else if (child_.hasEnded())
                return false;
        }
        return true;
    }
    bool waitForLine(const std::string& line) {
        return waitFor([&](const Lines& lines) { return count(lines, line) > 0; });
    }
    // Every event sent before this call has been handled once the answer comes.
    bool sync() {
        const long before = count(lines_, "pong");
        send("ping");
        return waitFor([&](const Lines& lines) { return count(lines, "pong") > before; });
    }

    const Lines& lines() const { return lines_; }
    bool running() { return !child_.hasEnded(); }

private:
    static ChildProcess::Options withPipes(ChildProcess::Options options) {
        options.input = true;
        options.output = 1;
        return options;
    }

    ChildProcess child_;
    Lines lines_;
};

} // namespace ruvo::testing
