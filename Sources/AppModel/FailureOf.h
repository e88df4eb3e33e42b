#pragma once

#include <exception>
#include <optional>
#include <string>

namespace ruvo {

// What the call threw, as its message, or nothing when it returned: for work run off the main
// thread, whose failure is shown or logged there.
template <typename Call>
std::optional<std::string> failureOf(Call&& call) {
    try {
        call();
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        return std::string("unknown exception");
    }
}

} // namespace ruvo
