#pragma once

#include "Widget/WidgetFamily.h"

#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// `ruvo-widget --family small|medium|large|extraLarge [--instance NAME]`.
struct WidgetCommandLine {
    enum class Action { run, help, refuse };

    Action action = Action::run;
    WidgetFamily family = WidgetFamily::medium;
    // Names the instance's configuration file; the family's name when not given.
    std::string instance;
    // Why the arguments were refused.
    std::string message;

    // The arguments after the program's name.
    static WidgetCommandLine parse(const std::vector<std::string>& arguments);
    // Letters, digits, "-" and "_" only, and at most 64 of them: one plain file name.
    static bool isValidInstanceName(std::string_view name);
    static std::string helpText();
};

} // namespace ruvo
