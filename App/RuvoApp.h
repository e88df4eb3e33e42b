#pragma once

#include <optional>
#include <string>

namespace ruvo {

// The program's entry: one instance per user. A later start hands its "ruvo:" links to the running
// one and ends; the first checks for a display, builds the registry, the store and the model, and
// runs the application until it quits.
namespace RuvoApp {

int run(int argc, char** argv);

// Why no window could be shown here (no X11 display, or one that does not answer); absent when Qt
// can start, or when another Qt platform was asked for explicitly.
std::optional<std::string> displayProblem();

} // namespace RuvoApp

} // namespace ruvo
