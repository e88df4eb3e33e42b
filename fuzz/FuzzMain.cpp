// The main of every fuzz target: runs the target's entry point once for each file named on the
// command line, and for each file inside a folder named there. afl-fuzz gives one file (`@@`);
// the test suite gives the corpus folder.

#include "Base/FileIO.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The files to run: a folder's regular files in name order, so a replay is the same every time.
bool collect(const std::filesystem::path& path, std::vector<std::string>& files) {
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        files.push_back(path.string());
        return true;
    }
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        if (entry.is_regular_file(error)) found.push_back(entry.path().string());
    if (error) return false;
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " input-file-or-folder...\n";
        return 2;
    }
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!collect(argv[i], files)) {
            std::cerr << argv[i] << ": cannot be listed\n";
            return 1;
        }
    }
    if (files.empty()) {
        std::cerr << "no inputs\n";
        return 1;
    }
    for (const auto& file : files) {
        auto contents = ruvo::readWholeFile(file);
        if (!contents) {
            std::cerr << file << ": cannot be read\n";
            return 1;
        }
        // A buffer of exactly the input's size, so that the sanitizer sees any read past its end.
        size_t size = contents->size();
        auto data = std::make_unique_for_overwrite<uint8_t[]>(size);
        std::memcpy(data.get(), contents->data(), size);
        contents.reset();
        LLVMFuzzerTestOneInput(data.get(), size);
    }
    std::cout << files.size() << (files.size() == 1 ? " input" : " inputs") << " run\n";
    return 0;
}
