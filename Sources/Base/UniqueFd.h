#pragma once

#include <expected>
#include <utility>

namespace ruvo {

// Owns one file descriptor and closes it when dropped. Move-only; -1 is "none".
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }

    // Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes the held descriptor (if any) and takes `fd`.
    void reset(int fd = -1) noexcept;
    // Closes now: 0, or the error number of a close that failed (the descriptor is gone either way),
    // for writers that must know their data reached the file.
    int close() noexcept;

private:
    int fd_ = -1;
};

struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
};

// Both ends of a new pipe, or the error number; `flags` as for pipe2 (O_CLOEXEC, O_NONBLOCK).
std::expected<Pipe, int> makePipe(int flags);

// A descriptor that becomes readable when the child `pid` ends; invalid where the kernel lacks it.
UniqueFd processDescriptor(int pid);

} // namespace ruvo
