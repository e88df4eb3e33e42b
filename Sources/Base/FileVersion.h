#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>

namespace ruvo {

// One version of a file, so that a reader can tell whether what it read earlier is still there. A
// rewrite changes the modification time (to the nanosecond) or the size; another file put in its
// place, as an atomic replacement does, has another inode.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileVersion of(const struct stat& info) { return {info.st_dev, info.st_ino, info.st_size, info.st_mtim}; }

    bool operator==(const FileVersion& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

} // namespace ruvo
