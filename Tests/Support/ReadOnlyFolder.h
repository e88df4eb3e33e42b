#pragma once

#include <csignal>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>

namespace ruvo::testing {

// A folder whose files can be read but not written while this exists, as a read-only home or a full disk leaves
// them. As root a mode bit stops no write, so the folder is bound over itself read-only, in a mount namespace that
// only the calling thread enters; where the machine allows none, the process may write no byte into any file (a
// file size limit of 0), which a file's writer meets as it meets a full disk. Either way, only the calling thread's
// writes are sure to fail: make it the thread that writes. The thread keeps its namespace after; nothing else is
// mounted in it.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
        if (bindReadOnly()) return;
        ::getrlimit(RLIMIT_FSIZE, &limit_);
        rlimit none = limit_;
        none.rlim_cur = 0;
        // Over the limit a write fails with EFBIG, unless the signal it also sends ends the process.
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        limited_ = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~ReadOnlyFolder() { release(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether writes into the folder fail now.
    bool holds() const { return mounted_ || limited_; }
    const char* how() const { return mounted_ ? "a read-only bind mount" : limited_ ? "a file size limit" : "nothing"; }

    // Writable again.
    void release() {
        if (mounted_) {
            // The thread keeps its namespace, which is the process's again once the bind has gone.
            ::umount2(path_.c_str(), MNT_DETACH);
            mounted_ = false;
        }
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &limit_);
            std::signal(SIGXFSZ, previousSignal_);
            limited_ = false;
        }
    }

private:
    bool bindReadOnly() {
        if (::unshare(CLONE_NEWNS) != 0) return false;
        // Nothing mounted here reaches the machine's own namespace.
        mounted_ = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_ && ::mount(nullptr, path_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            release();
        return mounted_;
    }

    std::string path_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit limit_{};
    void (*previousSignal_)(int) = SIG_DFL;
};

} // namespace ruvo::testing
