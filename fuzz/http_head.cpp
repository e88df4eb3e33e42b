// Response heads and whole responses from the engine's socket, and request heads built around
// names the engine gave.

#include "DockerClient/DockerClientError.h"
#include "DockerClient/UnixSocketHTTP.h"
#include "FuzzSupport.h"

using namespace ruvo;

namespace {

size_t lineBreaks(std::string_view text) {
    size_t count = 0;
    for (size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2)) ++count;
    return count;
}

void requireLowerCaseNames(const std::map<std::string, std::string>& headers) {
    for (const auto& [name, value] : headers)
        for (char c : name) fuzz::require(!(c >= 'A' && c <= 'Z'), "header names are lower case");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::text(data, size);

    try {
        requireLowerCaseNames(UnixSocketHTTP::parseHead(bytes).headers);
    } catch (const DockerClientError& error) {
        fuzz::require(error.kind() == DockerClientError::Kind::malformedResponse, "a bad head is malformed");
    }

    try {
        auto response = UnixSocketHTTP::parseResponse(bytes);
        requireLowerCaseNames(response.headers);
        fuzz::require(response.body.size() <= bytes.size(), "the body comes from the bytes");
    } catch (const DockerClientError& error) {
        fuzz::require(error.kind() == DockerClientError::Kind::malformedResponse, "a bad response is malformed");
    }

    // Nothing in a method or path can end the request line or add a header.
    std::string head = UnixSocketHTTP::requestHead("GET", bytes, true);
    fuzz::require(lineBreaks(head) == 4 && head.ends_with("\r\n\r\n"), "the request head keeps its lines");
    head = UnixSocketHTTP::requestHead(bytes, "/containers/json", false);
    fuzz::require(lineBreaks(head) == 5 || lineBreaks(head) == 6, "the request head keeps its lines");
    return 0;
}
