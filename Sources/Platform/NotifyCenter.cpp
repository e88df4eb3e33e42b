/*
 * Sends payload-free notifications through files in a private folder. post opens or creates the
 * name's file and writes one byte to it. observe sets up an inotify watch on the folder for
 * close-after-write events and an eventfd for waking, then runs run on a jthread. The Observation
 * and its thread share one State through a shared_ptr. The destructor signals the loop through
 * both the stop token and the eventfd.
 */
#include "Platform/NotifyCenter.h"

#include "Base/PercentEncoding.h"
#include "Base/UniqueFd.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFolder.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stop_token>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ruvo::NotifyCenter {

// watch is the current watch descriptor, or -1 once the folder could not be watched again.
struct Observation::State {
    std::string file;
    std::function<void()> handler;
    UniqueFd inotifyFd;
    UniqueFd wakeFd;
    int watch = -1;
    std::jthread thread;
};

namespace {

// The folder, made when missing; refused unless it is ours, since any writer there could fake posts.
UniqueFd openFolder(std::string& path) {
    // The path is returned through the argument, so the caller watches or reports exactly the
    // folder that was opened.
    path = folderPath();
    auto folder = PrivateFolder::open(path);
    if (!folder) {
        // The folder's error is passed on in errno; an empty descriptor marks the failure.
        errno = folder.error();
        return {};
    }
    return std::move(*folder);
}

// Watching through the open descriptor pins the watch to the folder that was checked.
int addWatch(int inotifyFd, int folderFd, const std::string& path) {
    // This path resolves to the folder behind the descriptor, so a different folder put at the
    // same path meanwhile is not watched.
    std::string pinned = "/proc/self/fd/" + std::to_string(folderFd);
    int watch = ::inotify_add_watch(inotifyFd, pinned.c_str(), IN_CLOSE_WRITE | IN_ONLYDIR);
    // This is the fallback when the /proc path cannot be watched; IN_DONT_FOLLOW refuses a
    // symbolic link at the path.
    if (watch < 0) watch = ::inotify_add_watch(inotifyFd, path.c_str(), IN_CLOSE_WRITE | IN_ONLYDIR | IN_DONT_FOLLOW);
    return watch;
}

// The folder went away (a temporary-files cleaner, say): make it anew so later posts still arrive.
void rewatch(Observation::State& state) {
    std::string path;
    UniqueFd folder = openFolder(path);
    // If the folder cannot be made or watched again, watch becomes -1 and posts are no longer
    // seen, though the loop keeps waiting to be woken.
    state.watch = folder ? addWatch(state.inotifyFd.get(), folder.get(), path) : -1;
}

void run(const std::shared_ptr<Observation::State>& state, const std::stop_token& stop) {
    // The buffer is aligned so each record can be read as an inotify_event in place.
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        pollfd fds[2] = {{state->wakeFd.get(), POLLIN, 0}, {state->inotifyFd.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake descriptor turns readable only when the destructor writes to it, right after
        // requesting the stop.
        if (stop.stop_requested() || fds[0].revents != 0) return;
        if ((fds[1].revents & POLLIN) == 0) {
            // An error or hang-up without data ends the loop instead of polling it again and
            // again.
            if (fds[1].revents != 0) return;
            continue;
        }
        ssize_t length = ::read(state->inotifyFd.get(), buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Each record is a header followed by event->len name bytes; the cursor moves past
            // both before the event is used.
            at += sizeof(inotify_event) + event->len;
            // The handler runs on an overflow, since posts may have been lost, or on a
            // close-after-write of exactly this name. Events on the folder itself have len 0 and
            // no name.
            bool deliver =
                (event->mask & IN_Q_OVERFLOW) != 0 || ((event->mask & IN_CLOSE_WRITE) != 0 && event->len > 0 &&
                                                       std::strcmp(event->name, state->file.c_str()) == 0);
            // IN_IGNORED on the current watch means the watch ended, for example because the
            // folder was removed.
            if ((event->mask & IN_IGNORED) != 0 && event->wd == state->watch) rewatch(*state);
            // A stop requested during an earlier handler in this batch keeps the later events from
            // reaching the handler.
            if (stop.stop_requested()) return;
            if (deliver && state->handler) {
                try {
                    state->handler();
                } catch (...) {
                    // A failing handler must not end the observation.
                }
            }
        }
    }
}

} // namespace

// The uid keeps users apart in /tmp; PrivateFolder::open still has to accept the folder as
// private.
std::string folderPath() {
    std::string runtime = Paths::runtimeDirectory();
    if (!runtime.empty()) return runtime + "/ruvo-notify";
    return "/tmp/ruvo-notify-" + std::to_string(::geteuid());
}

std::string fileName(std::string_view name) {
    // "%" never comes out of the encoding, because a literal '%' is itself escaped, so the empty
    // name cannot clash with another name.
    if (name.empty()) return "%";
    // A leading dot would hide the file, or name the folder itself.
    if (name.front() == '.') return "%2E" + PercentEncoding::encoded(name.substr(1), "-._");
    return PercentEncoding::encoded(name, "-._");
}

bool post(std::string_view name) {
    std::string path;
    UniqueFd folder = openFolder(path);
    if (!folder) return false;
    // O_NOFOLLOW refuses a symbolic link placed under the name, and O_NONBLOCK keeps a FIFO there
    // from blocking the open.
    UniqueFd fd(
        ::openat(folder.get(), fileName(name).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd) return false;
    struct stat st {};
    // Anything that is not a regular file, such as a FIFO or a device, is refused before the
    // write.
    bool ok = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // Always at offset 0: the file stays one byte however often it is posted.
        ssize_t written;
        do written = ::pwrite(fd.get(), "1", 1, 0);
        while (written < 0 && errno == EINTR);
        ok = written == 1;
    }
    // The result of close counts too, so a failure reported only at close makes the post fail.
    return fd.close() == 0 && ok;
}

std::unique_ptr<Observation> observe(std::string name, std::function<void()> handler) {
    auto state = std::make_shared<Observation::State>();
    state->file = fileName(name);
    state->handler = std::move(handler);
    // The inotify descriptor is non-blocking, so a read after a stale readiness returns EAGAIN
    // instead of hanging.
    state->inotifyFd.reset(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    state->wakeFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    // If either descriptor failed, the one that was opened is closed when state is released.
    if (!state->inotifyFd || !state->wakeFd) return nullptr;
    std::string path;
    UniqueFd folder = openFolder(path);
    if (!folder) return nullptr;
    state->watch = addWatch(state->inotifyFd.get(), folder.get(), path);
    if (state->watch < 0) return nullptr;
    try {
        // The thread holds its own copy of state, so the descriptors and handler stay alive even
        // after the Observation is gone.
        state->thread = std::jthread([state](std::stop_token stop) {
            try {
                run(state, stop);
            } catch (...) {
                // Nothing may leave the thread; the observation simply ends.
            }
        });
    } catch (...) {
        // A thread that cannot be started yields null, like the other setup failures.
        return nullptr;
    }
    return std::unique_ptr<Observation>(new Observation(std::move(state)));
}

Observation::Observation(std::shared_ptr<State> state) : state_(std::move(state)) {}

// The stop request comes before the eventfd write, so the woken loop sees both.
Observation::~Observation() {
    state_->thread.request_stop();
    uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(state_->wakeFd.get(), &one, sizeof one);
    // A thread cannot join itself, so when the handler releases its own Observation the thread is
    // detached; it returns at the next stop check.
    if (state_->thread.get_id() == std::this_thread::get_id())
        state_->thread.detach(); // released by its own handler: the loop ends once the handler returns
    else if (state_->thread.joinable())
        state_->thread.join();
}

} // namespace ruvo::NotifyCenter
