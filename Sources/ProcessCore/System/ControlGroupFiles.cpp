#include "ProcessCore/System/ControlGroupFiles.h"

#include "ProcessCore/System/ProcFS.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace ruvo {
namespace {

// The file from its start into `buffer`, growing it up to the limit; the length read, or -1. A
// cgroup file is made whole at the first read, so a read that leaves room in the buffer took all.
ssize_t readWhole(int descriptor, std::vector<char>& buffer) {
    if (buffer.size() < 4096) buffer.resize(4096);
    size_t length = 0;
    while (true) {
        ssize_t n = pread(descriptor, buffer.data() + length, buffer.size() - length, static_cast<off_t>(length));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        length += static_cast<size_t>(n);
        if (n == 0 || length < buffer.size()) return static_cast<ssize_t>(length);
        if (buffer.size() >= ProcFS::controlGroupLimit) return static_cast<ssize_t>(length);
        buffer.resize(std::min(buffer.size() * 2, ProcFS::controlGroupLimit));
    }
}

} // namespace

std::optional<std::string> ControlGroupFiles::read(int32_t pid) {
    if (pid < 1) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (auto kept = files_.find(pid); kept != files_.end()) {
        ssize_t length = readWhole(kept->second.descriptor.get(), buffer_);
        if (length > 0) {
            kept->second.used = true;
            return std::string(buffer_.data(), static_cast<size_t>(length));
        }
        // The process it was opened for has ended; the pid may be another's now.
        files_.erase(kept);
    }
    char path[32];
    std::snprintf(path, sizeof path, "%d/cgroup", pid);
    UniqueFd descriptor(openat(ProcFS::root(), path, O_RDONLY | O_CLOEXEC));
    if (!descriptor) return std::nullopt;
    ssize_t length = readWhole(descriptor.get(), buffer_);
    if (length < 0) return std::nullopt;
    std::string text(buffer_.data(), static_cast<size_t>(length));
    if (files_.size() < keptLimit) files_.insert_or_assign(pid, File{std::move(descriptor), true});
    return text;
}

void ControlGroupFiles::closeUnused() {
    std::lock_guard lock(mutex_);
    std::erase_if(files_, [](const auto& entry) { return !entry.second.used; });
    for (auto& [pid, file] : files_) file.used = false;
}

size_t ControlGroupFiles::openCount() const {
    std::lock_guard lock(mutex_);
    return files_.size();
}

} // namespace ruvo
