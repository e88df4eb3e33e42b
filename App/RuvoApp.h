#pragma once

#include "App/RuvoApplication.h"
#include "App/RuvoLink.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// The program's entry: one instance per user. A later start hands its "ruvo:" links to the running
// one and ends; the first checks for a display, builds the registry, the store and the model, and
// runs the application until it quits.
namespace RuvoApp {

int run(int argc, char** argv);

// Whether the arguments after the program's name ask for the help text ("--help" or "-h" among them).
bool asksForHelp(const std::vector<std::string>& arguments);
// The first argument that looks like an option ("-" first) and is none of the program's, so that a
// mistyped option is answered here instead of reaching the running instance as a link.
std::optional<std::string> unknownOption(const std::vector<std::string>& arguments);
// What the program accepts: the "ruvo:" links and what each does.
std::string helpText();

// The texts that are "ruvo:" links, in order, and how many were not. The refused ones make one log
// line with their count, however many there are.
struct SortedLinks {
    std::vector<RuvoLink> links;
    int refused = 0;
};
SortedLinks sortLinks(const std::vector<std::string>& texts);

// The program's Qt application. What the program sets in its own environment for Qt is gone again once
// the application exists, so that the programs it starts get the environment as the user had it.
std::unique_ptr<RuvoApplication> makeApplication(int& argc, char** argv);

// Raises the soft limit of open descriptors to the hard limit (a desktop's usual soft limit is low);
// a failure is logged and changes nothing else.
void raiseDescriptorLimit();

// Why no window could be shown here (no X11 display, or one that does not answer); absent when Qt
// can start, or when another Qt platform was asked for explicitly.
std::optional<std::string> displayProblem();

} // namespace RuvoApp

} // namespace ruvo
