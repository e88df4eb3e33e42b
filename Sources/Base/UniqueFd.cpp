#include "Base/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ruvo {

void UniqueFd::reset(int fd) noexcept {
    // A close interrupted by a signal has still released the descriptor on Linux: never retry.
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
}

int UniqueFd::close() noexcept {
    if (fd_ < 0) return 0;
    int result = ::close(std::exchange(fd_, -1));
    return result == 0 || errno == EINTR ? 0 : errno;
}

std::expected<Pipe, int> makePipe(int flags) {
    int ends[2];
    if (::pipe2(ends, flags) != 0) return std::unexpected(errno);
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Called directly: the C library's declaration of the wrapper lacks C linkage in some versions.
UniqueFd processDescriptor(int pid) {
#ifdef SYS_pidfd_open
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return UniqueFd();
#endif
}

} // namespace ruvo
