#include "Base/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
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

} // namespace ruvo
