#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ruvo {

// Incremental decoder of the chunked transfer coding, one per body. It never fails: an unreadable
// size line ends the body like the last chunk does, and everything after the end is ignored.
struct ChunkedDecoder {
    std::string buffer;               // received, not yet consumed
    int64_t remaining = 0;            // data bytes of the current chunk still to copy; 0: a size line is due
    bool expectingTerminator = false; // the two bytes after a chunk's data are still to skip
    bool finished = false;

    // The decoded bytes that became available with `input`; possibly none.
    std::string feed(std::string_view input);
    // The same, appended to `output`. Only an unfinished size line or terminator is kept aside,
    // so a body is decoded without a second copy of it.
    void feed(std::string_view input, std::string& output);
};

} // namespace ruvo
