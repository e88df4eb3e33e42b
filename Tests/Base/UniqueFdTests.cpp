/*
 * Tests UniqueFd, which owns one file descriptor. It closes the descriptor when destroyed, reset
 * or assigned over, and gives it up through release. makePipe returns both pipe ends owned, and
 * processDescriptor returns a descriptor that becomes readable once a child process ends.
 * Descriptors are opened on /dev/null, so that whether one is closed can be seen through fcntl.
 */
#include "Base/UniqueFd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ruvo {
namespace {

// fcntl fails with EBADF only when the descriptor is not open, so any other result, including
// another error, counts as open.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

int openNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesWhatItOwnsExactlyOnce) {
    int raw = openNull();
    ASSERT_GE(raw, 0);
    {
        UniqueFd fd(raw);
        EXPECT_TRUE(fd.valid());
        EXPECT_EQ(fd.get(), raw);
    }
    // The owner's destructor closed the descriptor when the scope ended.
    EXPECT_FALSE(isOpen(raw));

    UniqueFd none;
    EXPECT_FALSE(none);
    // Closing an owner that holds nothing does nothing and reports 0.
    EXPECT_EQ(none.close(), 0);
}

TEST(UniqueFd, MovesReleasesAndResets) {
    int first = openNull();
    int second = openNull();
    UniqueFd a(first);
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), first);

    UniqueFd c(second);
    c = std::move(b); // the descriptor c held is closed, b's moves in
    EXPECT_FALSE(isOpen(second));
    EXPECT_EQ(c.get(), first);

    int released = c.release();
    EXPECT_FALSE(c.valid());
    EXPECT_TRUE(isOpen(released));
    // reset with a descriptor takes ownership again, and reset with none closes what is held.
    c.reset(released);
    c.reset();
    EXPECT_FALSE(isOpen(released));
}

TEST(UniqueFd, CloseReportsAndForgets) {
    int raw = openNull();
    UniqueFd fd(raw);
    EXPECT_EQ(fd.close(), 0);
    EXPECT_FALSE(fd.valid());
    EXPECT_FALSE(isOpen(raw));
}

TEST(UniqueFd, PipeEndsAreOwnedAndConnected) {
    auto pipe = makePipe(O_CLOEXEC);
    ASSERT_TRUE(pipe);
    EXPECT_EQ(::fcntl(pipe->readEnd.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    ASSERT_EQ(::write(pipe->writeEnd.get(), "x", 1), 1);
    pipe->writeEnd.reset();
    char buffer[2];
    EXPECT_EQ(::read(pipe->readEnd.get(), buffer, 2), 1);
    // A read of 0 is end of file, which comes only once every write end is closed.
    EXPECT_EQ(::read(pipe->readEnd.get(), buffer, 2), 0); // the writer is gone
}

TEST(UniqueFd, ProcessDescriptorBecomesReadableWhenTheChildEnds) {
    auto pipe = makePipe(O_CLOEXEC);
    ASSERT_TRUE(pipe);
    // Forked, not spawned: the child is this program, waiting on the pipe it inherits.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte;
        // The child drops its inherited write end, so the parent's write end is the last one open.
        // When the parent closes it, the child's blocking read returns end of file.
        pipe->writeEnd.reset();
        ssize_t ignored = ::read(pipe->readEnd.get(), &byte, 1);
        (void)ignored;
        ::_exit(0);
    }
    pipe->readEnd.reset();
    UniqueFd exit = processDescriptor(child);
    ASSERT_TRUE(exit.valid());
    pollfd entry{exit.get(), POLLIN, 0};
    // A zero timeout polls at once; the child is still blocked in read, so nothing is ready yet.
    EXPECT_EQ(::poll(&entry, 1, 0), 0);
    pipe->writeEnd.reset(); // the child reads the end of its pipe and exits
    // The generous timeout only bounds a failing run; readiness comes as soon as the child exits.
    EXPECT_EQ(::poll(&entry, 1, 10'000), 1);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
}

} // namespace
} // namespace ruvo
