#pragma once

#include "Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace ruvo::test {

// The system test child (or a copy of it) started for one test, speaking its line protocol on standard
// input and output; a test fails when it does not start or does not answer.
class SystemChild : public testing::ChildProcess {
public:
    // The program is the test child unless another is given.
    explicit SystemChild(Options options) : ChildProcess(withPipes(std::move(options))) {
        if (!started()) {
            ADD_FAILURE() << "spawn: " << std::strerror(error());
            return;
        }
        std::string ready = readAnswer();
        if (ready != "ready") ADD_FAILURE() << "child did not start: " << ready;
    }
    SystemChild() : SystemChild(Options{.arguments = {"ruvo_system_test_child"}}) {}

    // Sends one command and returns the answer line.
    std::string request(const std::string& command) {
        send(command);
        return readAnswer();
    }
    // The port of an answer "port N".
    uint16_t requestPort(const std::string& command) {
        std::string answer = request(command);
        if (answer.rfind("port ", 0) != 0) {
            ADD_FAILURE() << command << " answered " << answer;
            return 0;
        }
        return static_cast<uint16_t>(std::stoi(answer.substr(5)));
    }
    // Sends one command that has no answer.
    void send(const std::string& command) {
        if (!ChildProcess::send(command)) ADD_FAILURE() << "could not send " << command;
    }
    // Waits for the child to end and collects it, so that its pid is gone.
    void reap() { wait(); }

private:
    static Options withPipes(Options options) {
        if (options.program.empty()) options.program = RUVO_TEST_CHILD;
        options.input = true;
        options.output = 1;
        return options;
    }
    std::string readAnswer() {
        auto line = readLine(std::chrono::seconds(20));
        if (!line) ADD_FAILURE() << "no answer from child " << pid() << " before its output ended or time ran out";
        return line.value_or("");
    }
};

} // namespace ruvo::test
