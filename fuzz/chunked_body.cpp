// Chunked bodies from the engine, fed whole and in pieces: where the reads split the bytes must not
// change what comes out.

#include "DockerClient/ChunkedDecoder.h"
#include "FuzzSupport.h"

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::text(data, size);

    ChunkedDecoder whole;
    std::string wholeOutput = whole.feed(bytes);
    fuzz::require(wholeOutput.size() <= bytes.size(), "decoding never adds bytes");

    // Piece lengths from 1 to 16 taken from the bytes themselves, so the same input splits the same way.
    ChunkedDecoder pieces;
    std::string piecesOutput;
    size_t at = 0;
    for (size_t k = 0; at < bytes.size(); ++k) {
        size_t length = 1 + static_cast<unsigned char>(bytes[k % bytes.size()]) % 16;
        piecesOutput += pieces.feed(bytes.substr(at, length));
        at += length;
    }
    fuzz::require(piecesOutput == wholeOutput, "pieces decode like the whole");
    fuzz::require(pieces.finished == whole.finished, "pieces end like the whole");

    // After the end nothing more comes out.
    if (whole.finished) fuzz::require(whole.feed("5\r\nabcde\r\n").empty(), "nothing after the last chunk");
    return 0;
}
