#pragma once

#include "Support/CPUTime.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace ruvo::bench {

inline double wallMilliseconds() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every turn of the event loop passes through a zero-interval timer; the longest time between two
// passes is the longest time something held the loop.
class LoopWatch {
public:
    LoopWatch() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { mark(); });
        timer_.start();
    }
    void reset() {
        lastCPU_ = threadCPUMilliseconds();
        lastWall_ = wallMilliseconds();
        longestCPU_ = longestWall_ = 0;
    }
    void mark() {
        double cpu = threadCPUMilliseconds(), wall = wallMilliseconds();
        longestCPU_ = std::max(longestCPU_, cpu - lastCPU_);
        longestWall_ = std::max(longestWall_, wall - lastWall_);
        lastCPU_ = cpu;
        lastWall_ = wall;
    }
    double longestCPU() const { return longestCPU_; }
    double longestWall() const { return longestWall_; }

private:
    QTimer timer_;
    double lastCPU_ = 0, lastWall_ = 0, longestCPU_ = 0, longestWall_ = 0;
};

} // namespace ruvo::bench
