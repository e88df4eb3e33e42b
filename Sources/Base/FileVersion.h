#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>

namespace ruvo {

// One version of a file, as its status tells it, so that a reader can keep what it made of the file
// until the file changes. A rewrite changes the modification time (to the nanosecond) or the size;
// another file put in its place, even one of the same date and size, has another inode.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileVersion of(const struct stat& status) {
        return FileVersion{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
    }

    friend bool operator==(const FileVersion& a, const FileVersion& b) {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
    }
};

} // namespace ruvo
