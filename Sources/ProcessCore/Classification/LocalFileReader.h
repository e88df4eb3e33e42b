#pragma once

#include "ProcessCore/Classification/FileReading.h"

namespace ruvo {

// Whole-file reads from the local disk, following symbolic links. Only regular files count, so a
// folder, a pipe or a device named like a marker file is absent rather than a read that blocks.
class LocalFileReader : public FileReading {
public:
    std::optional<std::string> contents(const std::string& path) const override;
};

} // namespace ruvo
