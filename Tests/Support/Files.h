#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ruvo::testing {

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `contents` over the file, creating its folders.
inline void writeFile(const std::string& path, const std::string& contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

inline void appendFile(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary | std::ios::app) << contents;
}

} // namespace ruvo::testing
