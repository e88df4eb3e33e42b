#pragma once

#include "Support/Files.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ruvo::testing {

// A unique folder, removed with everything in it. Its path is canonical, so it compares equal to
// what the system reports for it (a working directory, say).
class TemporaryFolder {
public:
    // `prefix` names the folder; `parent` is the system's temporary folder unless given (tests with
    // socket files in it give a short one, so the paths fit a socket address).
    explicit TemporaryFolder(const std::string& prefix = "ruvo-test",
                             const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = (parent / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = std::filesystem::canonical(pattern).string();
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // A test may have taken the folder's own permissions away.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes `contents` to the relative path, creating its folders; the full path.
    std::string write(const std::string& relative, const std::string& contents) const {
        std::string file = *this / relative;
        writeFile(file, contents);
        return file;
    }
    std::string makeFolder(const std::string& relative) const {
        std::string folder = *this / relative;
        std::filesystem::create_directories(folder);
        return folder;
    }

private:
    std::string path_;
};

} // namespace ruvo::testing
