#pragma once

#include "DockerClient/DockerClientError.h"
#include "Support/UnixSockets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ruvo::testing {

// The error the action throws; a failure of the test when it throws none.
inline DockerClientError errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DockerClientError& error) {
        return error;
    }
    ADD_FAILURE() << "no DockerClientError";
    return DockerClientError::malformedResponse();
}

} // namespace ruvo::testing
