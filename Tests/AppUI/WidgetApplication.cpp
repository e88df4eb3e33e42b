#include "QtApplication.h"

#include <gtest/gtest.h>

namespace {

// Views need a widget application; it is made before any test, so that the model's fixtures, which
// take whatever application exists, never make a core one first.
class WidgetApplication : public ::testing::Environment {
public:
    void SetUp() override { ruvo::testing::application(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

} // namespace
