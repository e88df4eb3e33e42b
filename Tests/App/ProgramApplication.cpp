// The program's own application, made before any test: every test of a shell test program runs on it, as the
// program does, and the fixtures, which take whatever application exists, find it.
#include "App/RuvoApplication.h"

#include "Support/QtApplication.h"

#include <gtest/gtest.h>

namespace {

class ProgramApplication : public ::testing::Environment {
public:
    void SetUp() override { ruvo::testing::qtApplication<ruvo::RuvoApplication>("ruvo-app-tests"); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new ProgramApplication);

} // namespace
