/*
 * Checks the status icon's accessibility description: just the name when nothing runs, and a
 * phrase in the chosen language saying items are running when something does.
 */
#include "App/StatusIcon.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(StatusIcon, DescriptionTellsWhetherSomethingRuns) {
    EXPECT_EQ(StatusIcon::accessibilityDescription(false, Language::portuguese), "Ruvo");
    EXPECT_EQ(StatusIcon::accessibilityDescription(false, Language::english), "Ruvo");
    EXPECT_EQ(StatusIcon::accessibilityDescription(true, Language::portuguese), "Ruvo, com itens rodando");
    EXPECT_EQ(StatusIcon::accessibilityDescription(true, Language::english), "Ruvo, with items running");
}

} // namespace
} // namespace ruvo
