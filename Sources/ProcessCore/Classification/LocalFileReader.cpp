#include "ProcessCore/Classification/LocalFileReader.h"

#include "Base/FileIO.h"

namespace ruvo {

// Regular files only, opened without blocking: a pipe named like a marker file cannot stall detection.
std::optional<std::string> LocalFileReader::contents(const std::string& path) const { return readWholeFile(path); }

} // namespace ruvo
