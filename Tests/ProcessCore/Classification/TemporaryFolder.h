/*
 * Gives each test a fresh folder made by mkdtemp under the system's temporary folder. It joins
 * relative paths, writes files and makes subfolders, and deletes the whole tree in its destructor.
 * Copying is deleted so only one object ever owns and removes the folder.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ruvo::testing {

// A unique folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp rewrites the XXXXXX in place, which is why the pattern is passed as a writable
        // buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "ruvo-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    // Only builds the path string; nothing is created on disk.
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes `contents` to the relative path, creating its folders.
    std::string write(const std::string& relative, const std::string& contents) const {
        std::filesystem::path file = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(file.parent_path());
        // Binary mode writes the bytes unchanged, and the temporary stream closes, flushing the
        // file, at the end of this statement.
        std::ofstream(file, std::ios::binary) << contents;
        return file.string();
    }
    std::string makeFolder(const std::string& relative) const {
        std::filesystem::path folder = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(folder);
        return folder.string();
    }

private:
    std::string path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace ruvo::testing
