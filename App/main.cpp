/*
 * Hands the command line to `RuvoApp::run` and returns its exit code.
 */
#include "App/RuvoApp.h"

int main(int argc, char** argv) { return ruvo::RuvoApp::run(argc, argv); }
