#pragma once

// A real Docker-compatible engine for tests and benchmarks: podman's API service on a socket of our
// own, with its own configuration (host network, no cgroup limits), as /work/shared/tools/docker-engine
// sets it up. Programs that include this link the Docker client; the test fixture is in PodmanEngineTest.h.

#include "Base/FileIO.h"
#include "Base/UniqueFd.h"
#include "DockerClient/DockerClient.h"
#include "DockerClient/DockerClientError.h"
#include "DockerClient/UnixSocketHTTP.h"
#include "Support/Eventually.h"
#include "Support/TemporaryFolder.h"

#include <csignal>
#include <expected>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ruvo::testing {

struct CommandResult {
    int status = -1;
    std::string output; // standard output and error together
};

// Our environment with the extra "NAME=value" entries ahead, so that they win.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> environment(extra);
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    return environment;
}

// The strings as posix_spawn takes them, ended by a null pointer; they point into `words`.
inline std::vector<char*> pointersInto(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (auto& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs a program found on PATH with extra environment variables and waits for it.
inline CommandResult runCommand(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> words(arguments), environment = environmentWith(extraEnvironment);
    std::vector<char*> argv = pointersInto(words), envp = pointersInto(environment);

    // Spawned here rather than as a ChildProcess: its error output joins its output, read to the end.
    auto pipe = makePipe(O_CLOEXEC);
    if (!pipe) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe->writeEnd.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, pipe->writeEnd.get(), 2);
    pid_t pid;
    int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    pipe->writeEnd.reset();
    CommandResult result;
    if (spawned != 0) {
        result.output = "cannot start " + arguments[0];
        return result;
    }
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe->readEnd.get(), buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<size_t>(count));
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// One podman API service per test program run. It can be stopped and started again on the same
// socket; the containers it made are removed at the end.
class PodmanEngine {
public:
    static constexpr const char* imageName = "localhost/ruvo-test-busybox:1";

    static PodmanEngine& shared() {
        static PodmanEngine engine;
        return engine;
    }

    // Starts the service the first time; afterwards, starts it again when it was stopped.
    void start() {
        if (!prepared_) {
            prepared_ = true;
            if (!findOnPath("podman")) {
                skipReason_ = "podman is not installed; the tests against a real engine are skipped";
                return;
            }
            if (::access("/bin/busybox", X_OK) != 0) {
                skipReason_ = "busybox-static is not installed; the tests against a real engine are skipped";
                return;
            }
            // Under /tmp whatever TMPDIR says, so that the socket path fits a socket address.
            folder_ = std::make_unique<TemporaryFolder>("ruvo-pe", "/tmp");
            socketPath_ = *folder_ / "engine.sock";
            std::string conf = *folder_ / "containers.conf";
            // Events in a log of this engine's own: the machine's shared log carries every other
            // engine's events too, which would make a test's provider list the engine without cause.
            std::ofstream(conf) << "[containers]\ndefault_ulimits = []\nnetns = \"host\"\n"
                                   "[engine]\nruntime = \"runc\"\ncgroup_manager = \"cgroupfs\"\n"
                                   "events_logger = \"file\"\nevents_logfile_path = \""
                                << (*folder_ / "events.log") << "\"\n";
            environment_ = {"CONTAINERS_CONF=" + conf};
            if (!startService()) return;
            ensureImage();
            return;
        }
        if (usable() && servicePid_ < 0) startService();
    }

    // Ends the service; its containers keep running.
    void stopService() {
        if (servicePid_ <= 0) return;
        ::kill(servicePid_, SIGTERM);
        int status;
        bool ended = eventually([&] { return ::waitpid(servicePid_, &status, WNOHANG) == servicePid_; });
        if (!ended) {
            ::kill(servicePid_, SIGKILL);
            ::waitpid(servicePid_, &status, 0);
        }
        servicePid_ = -1;
    }

    // Removes the containers, ends the service and forgets everything.
    void stop() {
        if (!created_.empty() && usable()) {
            std::vector<std::string> arguments = {"podman", "rm", "--force", "--time", "0"};
            arguments.insert(arguments.end(), created_.begin(), created_.end());
            runCommand(arguments, environment_);
        }
        created_.clear();
        stopService();
        folder_.reset();
        prepared_ = false;
        skipReason_.clear();
        failure_.clear();
    }

    const std::string& skipReason() const { return skipReason_; }
    const std::string& failure() const { return failure_; }
    const std::string& socketPath() const { return socketPath_; }
    DockerClient client() const { return DockerClient{socketPath_}; }

    // A unique container name for this program run.
    static std::string uniqueName(const std::string& stem) {
        static int counter = 0;
        return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    }

    // A new container of the test image made with `podman create` and its options (name, labels,
    // ports) and running `command`; its id, or what podman said. Removed when the engine stops.
    std::expected<std::string, std::string> create(const std::vector<std::string>& options,
                                                   const std::vector<std::string>& command) {
        std::vector<std::string> arguments = {"podman", "create"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(imageName);
        arguments.insert(arguments.end(), command.begin(), command.end());
        CommandResult result = podman(arguments);
        if (result.status != 0) return std::unexpected("podman create failed: " + result.output);
        // The id is the last line; podman may print notices before it.
        std::string output = result.output;
        while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
        size_t newline = output.rfind('\n');
        std::string id = output.substr(newline == std::string::npos ? 0 : newline + 1);
        created_.push_back(id);
        return id;
    }

    // Runs podman with this engine's configuration; `arguments` start with "podman".
    CommandResult podman(const std::vector<std::string>& arguments) const {
        return runCommand(arguments, environment_);
    }

    std::optional<DockerContainer> find(const std::string& id, bool all) const {
        for (const DockerContainer& container : client().containers(all))
            if (container.id == id) return container;
        return std::nullopt;
    }

private:
    bool usable() const { return skipReason_.empty() && folder_ != nullptr; }

    bool startService() {
        std::string log = *folder_ / "service.log";
        std::vector<std::string> words = {"podman", "system", "service", "--time=0", "unix://" + socketPath_};
        std::vector<std::string> environment = environmentWith(environment_);
        std::vector<char*> argv = pointersInto(words), envp = pointersInto(environment);
        // Spawned here rather than as a ChildProcess: the service logs to a file and is asked to stop first.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        int spawned = ::posix_spawnp(&servicePid_, "podman", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            servicePid_ = -1;
            failure_ = "cannot start podman";
            return false;
        }
        bool exited = false;
        bool answering = eventually(
            [&] {
                int status;
                if (::waitpid(servicePid_, &status, WNOHANG) == servicePid_) {
                    exited = true;
                    return true;
                }
                try {
                    return UnixSocketHTTP::perform("GET", "/_ping", socketPath_, 2).status == 200;
                } catch (const DockerClientError&) {
                    return false;
                }
            },
            std::chrono::seconds(30));
        if (exited) servicePid_ = -1;
        if (!answering || exited) {
            std::ifstream in(log);
            failure_ = "the podman service did not answer: " +
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return false;
        }
        return true;
    }

    // A tiny image holding only busybox, made once per machine.
    void ensureImage() {
        if (podman({"podman", "image", "exists", imageName}).status == 0) return;
        std::string root = *folder_ / "image";
        std::filesystem::create_directories(root + "/bin");
        std::filesystem::copy_file("/bin/busybox", root + "/bin/busybox");
        CommandResult tar = runCommand({"tar", "-C", root, "-cf", *folder_ / "image.tar", "."}, {});
        CommandResult imported = podman({"podman", "import", *folder_ / "image.tar", imageName});
        // Another test program may have imported it at the same moment.
        if (podman({"podman", "image", "exists", imageName}).status != 0)
            failure_ = "cannot make the test image: " + tar.output + imported.output;
    }

    bool prepared_ = false;
    std::string skipReason_;
    std::string failure_;
    std::unique_ptr<TemporaryFolder> folder_;
    std::string socketPath_;
    std::vector<std::string> environment_;
    pid_t servicePid_ = -1;
    std::vector<std::string> created_;
};

} // namespace ruvo::testing
