#pragma once

#include "Support/PodmanEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvo::testing {

// The fixture of tests against the real engine: the service runs for the whole suite, and every
// test is skipped with the reason when podman cannot be had. A derived SetUp calls this one first
// and returns when it skipped or failed.
class PodmanEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PodmanEngine::shared().start(); }
    static void TearDownTestSuite() { PodmanEngine::shared().stop(); }

    void SetUp() override {
        if (!engine().skipReason().empty()) GTEST_SKIP() << engine().skipReason();
        ASSERT_TRUE(engine().failure().empty()) << engine().failure();
        // A test before may have left the service stopped.
        engine().start();
    }
    bool setUpFailedOrSkipped() const { return IsSkipped() || HasFatalFailure(); }

    static PodmanEngine& engine() { return PodmanEngine::shared(); }

    // A new container of the test image (see PodmanEngine::create); empty, and the test fails, when podman refused.
    static std::string create(const std::vector<std::string>& options, const std::vector<std::string>& command) {
        auto id = engine().create(options, command);
        if (!id) ADD_FAILURE() << id.error();
        return id.value_or("");
    }
};

} // namespace ruvo::testing
