#pragma once

#include <optional>
#include <string>

namespace ruvo {

// Where the project locator gets file contents from, so another source can stand in for the disk.
class FileReading {
public:
    virtual ~FileReading() = default;
    // The file's bytes; absent when it is missing, unreadable or not a file.
    virtual std::optional<std::string> contents(const std::string& path) const = 0;
};

} // namespace ruvo
