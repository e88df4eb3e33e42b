/*
 * Exercises two streams passed between threads. LatestSignal keeps only the newest unread value,
 * and Channel queues every value in order and may end with an error. Both are read through next,
 * which waits for a value, for the end or for a stop request on its token, and returns nullopt
 * once the stream has ended or the wait was stopped.
 */
#include "Base/Channel.h"
#include "Base/LatestSignal.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace ruvo {
namespace {

TEST(LatestSignal, KeepsOnlyTheNewestElement) {
    LatestSignal<int> signal;
    signal.send(1);
    signal.send(2);
    EXPECT_EQ(signal.next(), 2);
    signal.send(3);
    signal.finish();
    signal.send(4); // after the end: dropped
    // The 3 sent before finish is still delivered before the end; only the 4 sent after finish is
    // lost.
    EXPECT_EQ(signal.next(), 3);
    EXPECT_EQ(signal.next(), std::nullopt);
}

TEST(LatestSignal, NextWakesOnSendAndOnCancel) {
    LatestSignal<int> signal;
    std::jthread sender([&] { signal.send(7); });
    EXPECT_EQ(signal.next(), 7);
    std::stop_source stop;
    std::jthread canceller([&] { stop.request_stop(); });
    // A stop request made while next waits returns nullopt without ending the signal, so
    // isFinished stays false.
    EXPECT_EQ(signal.next(stop.get_token()), std::nullopt);
    EXPECT_FALSE(signal.isFinished());
}

TEST(Channel, KeepsOrderAndEndsWithItsError) {
    Channel<int> channel;
    channel.send(1);
    channel.send(2);
    channel.finish(std::make_exception_ptr(std::runtime_error("lost")));
    EXPECT_EQ(channel.next(), 1);
    EXPECT_EQ(channel.next(), 2);
    // The error passed to finish is rethrown once, after the queued values, and later reads report
    // the plain end.
    EXPECT_THROW(channel.next(), std::runtime_error);
    EXPECT_EQ(channel.next(), std::nullopt);
}

TEST(Channel, NextWaitsForAnotherThread) {
    Channel<std::string> channel;
    std::jthread sender([&] {
        channel.send("a");
        channel.finish();
    });
    EXPECT_EQ(channel.next(), "a");
    EXPECT_EQ(channel.next(), std::nullopt);
}

} // namespace
} // namespace ruvo

namespace ruvo {
namespace {

TEST(Streams, AnAlreadyStoppedTokenReturnsAtOnce) {
    std::stop_source stop;
    stop.request_stop();
    LatestSignal<int> signal;
    EXPECT_EQ(signal.next(stop.get_token()), std::nullopt);
    Channel<int> channel;
    EXPECT_EQ(channel.next(stop.get_token()), std::nullopt);
    // A stopped token does not hide a value that is already queued.
    channel.send(4); // an element waiting still comes first
    EXPECT_EQ(channel.next(stop.get_token()), 4);
}

// Repeats 200 times so that send and stop interleave in different orders. Either outcome is
// allowed, but a value that arrives must be this round's.
TEST(Streams, StopAndSendRacingNeverHang) {
    for (int round = 0; round < 200; ++round) {
        Channel<int> channel;
        std::stop_source stop;
        std::jthread sender([&] { channel.send(round); });
        std::jthread stopper([&] { stop.request_stop(); });
        auto got = channel.next(stop.get_token());
        if (got) {
            EXPECT_EQ(*got, round);
        }
    }
}

} // namespace
} // namespace ruvo
