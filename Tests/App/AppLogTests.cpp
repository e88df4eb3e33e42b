/*
 * Checks that routeCoreLog sends CoreLog warnings into Qt logging as warnings of the core
 * category, with the text quoted and its newline escaped.
 */
#include "App/AppLog.h"

#include "Base/CoreLog.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(AppLogTest, WhatTheLibrariesWithoutQtLogIsAQuotedWarningOfTheCoreCategory) {
    testing::LogCapture log;
    routeCoreLog();
    CoreLog::warning("kubeconfig /tmp/a\nb is odd");
    // Clearing the handler keeps later tests from routing into this capture.
    CoreLog::setHandler(nullptr);

    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "com.kesp.ruvo.core");
    EXPECT_EQ(lines[0].type, QtWarningMsg);
    EXPECT_EQ(lines[0].message, "\"kubeconfig /tmp/a\\nb is odd\"");
}

} // namespace
} // namespace ruvo
