#pragma once

#include "Base/UniqueFd.h"
#include "Support/LineReader.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace ruvo::test {

// A child process started for one test and ended with it. It speaks the line protocol of
// SystemTestChild (or is any other program when only its existence matters).
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> arguments;   // argv, the first element included
        std::vector<std::string> environment; // "KEY=value"
        std::optional<std::string> directory;
        std::string program = RUVO_TEST_CHILD;
        bool ownGroup = false;
        bool answers = true; // the program greets with "ready" and answers commands
    };

    explicit ChildProcess(Options options);
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Sends one command and returns the answer line; fails the test when none comes in time.
    std::string request(const std::string& command);
    // The port of an answer "port N".
    uint16_t requestPort(const std::string& command);
    // Sends one command that has no answer.
    void send(const std::string& command);
    // Waits for the child to end and collects it, so that its pid is gone.
    void reap();

private:
    std::string readLine();

    pid_t pid_ = -1;
    UniqueFd input_;
    UniqueFd output_;
    testing::LineReader lines_;
    bool reaped_ = false;
};

} // namespace ruvo::test
