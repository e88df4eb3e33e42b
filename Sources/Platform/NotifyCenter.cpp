#include "Platform/NotifyCenter.h"

#include "Platform/Paths.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ruvo {

struct NotifyCenter::Observation::State {
    std::string file;
    std::function<void()> handler;
    int inotifyFd = -1;
    int wakeFd = -1;
    int watch = -1;
    std::atomic<bool> stopped{false};
    std::thread thread;

    ~State() {
        if (inotifyFd >= 0) ::close(inotifyFd);
        if (wakeFd >= 0) ::close(wakeFd);
    }
};

namespace {

// Creates the folder when missing and opens it without following a link. Refused unless it is a
// folder of ours; loose permissions are tightened, since any writer there could fake posts.
int openFolder(std::string& path) {
    path = NotifyCenter::folderPath();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// Watching through the open descriptor pins the watch to the folder that was checked.
int addWatch(int inotifyFd, int folderFd, const std::string& path) {
    std::string pinned = "/proc/self/fd/" + std::to_string(folderFd);
    int watch = ::inotify_add_watch(inotifyFd, pinned.c_str(), IN_CLOSE_WRITE | IN_ONLYDIR);
    if (watch < 0)
        watch = ::inotify_add_watch(inotifyFd, path.c_str(), IN_CLOSE_WRITE | IN_ONLYDIR | IN_DONT_FOLLOW);
    return watch;
}

// The folder went away (a temporary-files cleaner, say): make it anew so later posts still arrive.
void rewatch(NotifyCenter::Observation::State& state) {
    std::string path;
    int folder = openFolder(path);
    state.watch = folder < 0 ? -1 : addWatch(state.inotifyFd, folder, path);
    if (folder >= 0) ::close(folder);
}

void run(const std::shared_ptr<NotifyCenter::Observation::State>& state) {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        pollfd fds[2] = {{state->wakeFd, POLLIN, 0}, {state->inotifyFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (state->stopped || fds[0].revents != 0) return;
        if ((fds[1].revents & POLLIN) == 0) {
            if (fds[1].revents != 0) return;
            continue;
        }
        ssize_t length = ::read(state->inotifyFd, buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            bool deliver = (event->mask & IN_Q_OVERFLOW) != 0 ||
                           ((event->mask & IN_CLOSE_WRITE) != 0 && event->len > 0 &&
                            std::strcmp(event->name, state->file.c_str()) == 0);
            if ((event->mask & IN_IGNORED) != 0 && event->wd == state->watch) rewatch(*state);
            if (state->stopped) return;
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

std::string NotifyCenter::folderPath() {
    std::string runtime = Paths::runtimeDirectory();
    if (!runtime.empty()) return runtime + "/ruvo-notify";
    return "/tmp/ruvo-notify-" + std::to_string(::geteuid());
}

std::string NotifyCenter::fileName(std::string_view name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    if (name.empty()) return "%";
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || (c == '.' && i > 0);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

bool NotifyCenter::post(std::string_view name) {
    std::string path;
    int folder = openFolder(path);
    if (folder < 0) return false;
    int fd = ::openat(folder, fileName(name).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    ::close(folder);
    if (fd < 0) return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // Always at offset 0: the file stays one byte however often it is posted.
        ssize_t written;
        do written = ::pwrite(fd, "1", 1, 0);
        while (written < 0 && errno == EINTR);
        ok = written == 1;
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}

std::unique_ptr<NotifyCenter::Observation> NotifyCenter::observe(std::string name, std::function<void()> handler) {
    auto state = std::make_shared<Observation::State>();
    state->file = fileName(name);
    state->handler = std::move(handler);
    state->inotifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->inotifyFd < 0 || state->wakeFd < 0) return nullptr;
    std::string path;
    int folder = openFolder(path);
    if (folder < 0) return nullptr;
    state->watch = addWatch(state->inotifyFd, folder, path);
    ::close(folder);
    if (state->watch < 0) return nullptr;
    try {
        state->thread = std::thread([state] {
            try {
                run(state);
            } catch (...) {
                // Nothing may leave the thread; the observation simply ends.
            }
        });
    } catch (...) {
        return nullptr;
    }
    return std::unique_ptr<Observation>(new Observation(std::move(state)));
}

NotifyCenter::Observation::Observation(std::shared_ptr<State> state) : state_(std::move(state)) {}

NotifyCenter::Observation::~Observation() {
    state_->stopped = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(state_->wakeFd, &one, sizeof one);
    if (state_->thread.get_id() == std::this_thread::get_id())
        state_->thread.detach(); // released by its own handler: the loop ends once the handler returns
    else if (state_->thread.joinable())
        state_->thread.join();
}

} // namespace ruvo
