#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// One run of an outside program (brew, a cluster tool), never through a shell: the executable path
// is spawned with the given words and environment, standard input reads /dev/null, and each output
// stream is either discarded or captured up to a limit, the rest read and dropped so the program
// never stalls on a full pipe. Past the time limit the program's process group gets SIGTERM, and
// SIGKILL once the termination grace has passed too.
struct Subprocess {
    enum class Stream { discard, capture };
    using Environment = std::map<std::string, std::string>;

    struct Result {
        std::optional<int> exitStatus; // absent when a signal ended the program
        int signal = 0;                // the signal that ended it, else 0
        bool timedOut = false;         // it was still running at the time limit
        std::string output;            // captured standard output, at most the capture limit
        std::string errorOutput;       // captured standard error, at most the capture limit

        bool succeeded() const { return !timedOut && exitStatus == 0; }
    };

    std::string executable;             // an absolute path; no search along PATH
    std::vector<std::string> arguments; // the words after the program's own name
    Environment environment;            // the program's whole environment
    Stream output = Stream::discard;
    Stream errorOutput = Stream::discard;
    size_t captureLimit = 64 * 1024;
    std::chrono::milliseconds timeLimit{60000};
    std::chrono::milliseconds terminationGrace{2000};
    // The folder the program starts in; absent: this process's own.
    std::optional<std::string> workingDirectory;
    // An open descriptor (a log file) that receives standard error in place of `errorOutput`.
    std::optional<int> errorOutputFile;

    // Blocks until the program has ended and is reaped. Output that its own children still write
    // after it ended is not waited for. Throws std::system_error when it cannot be started.
    Result run() const;

    // This process's environment; an entry without "=" is left out, the first of a repeated name wins.
    static Environment currentEnvironment();
};

} // namespace ruvo
