// The client against a real Docker-compatible engine: podman's API service on a socket of our own.
#include "Base/UniqueFd.h"
#include "DockerClient/DockerClient.h"
#include "DockerClient/DockerClientError.h"
#include "DockerClient/DockerEventStream.h"

#include "FakeEngine.h"
#include "Support/Eventually.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ruvo {
namespace {

using testing::eventually;
using testing::SocketFolder;

const char* const imageName = "localhost/ruvo-test-busybox:1";

bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (true) {
        size_t end = rest.find(':');
        std::string folder(rest.substr(0, end));
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string_view::npos) return false;
        rest.remove_prefix(end + 1);
    }
}

struct CommandResult {
    int status = -1;
    std::string output; // standard output and error together
};

// Our environment with the extra variables ahead, so that they win.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> environment(extra);
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    return environment;
}

// The strings as posix_spawn takes them, ended by a null pointer; they point into `words`.
std::vector<char*> pointersInto(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (auto& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs a program with extra environment variables and waits for it.
CommandResult run(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> words(arguments), environment = environmentWith(extraEnvironment);
    std::vector<char*> argv = pointersInto(words), envp = pointersInto(environment);

    auto pipe = makePipe(O_CLOEXEC);
    if (!pipe) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// One podman API service for the tests of this program run, with its own socket and configuration.
class Engine {
public:
    static Engine& shared() {
        static Engine engine;
        return engine;
    }

    void start() {
        if (started_) return;
        started_ = true;
        if (!onPath("podman")) {
            skipReason_ = "podman is not installed; the tests against a real engine are skipped";
            return;
        }
        if (::access("/bin/busybox", X_OK) != 0) {
            skipReason_ = "busybox-static is not installed; the tests against a real engine are skipped";
            return;
        }
        folder_ = std::make_unique<SocketFolder>();
        socketPath_ = *folder_ / "engine.sock";
        std::string conf = *folder_ / "containers.conf";
        // Host networking and no cgroup limits: what this kind of machine allows.
        std::ofstream(conf) << "[containers]\ndefault_ulimits = []\nnetns = \"host\"\n"
                               "[engine]\nruntime = \"runc\"\ncgroup_manager = \"cgroupfs\"\nevents_logger = \"file\"\n";
        environment_ = {"CONTAINERS_CONF=" + conf};
        if (!startService()) return;
        ensureImage();
    }

    void stop() {
        for (const std::string& id : created_) {
            try {
                UnixSocketHTTP::perform("DELETE", "/containers/" + id + "?force=true", socketPath_, 30);
            } catch (const DockerClientError&) {
            }
        }
        created_.clear();
        if (servicePid_ > 0) {
            ::kill(servicePid_, SIGTERM);
            int status;
            bool ended = eventually([&] { return ::waitpid(servicePid_, &status, WNOHANG) == servicePid_; });
            if (!ended) {
                ::kill(servicePid_, SIGKILL);
                ::waitpid(servicePid_, &status, 0);
            }
            servicePid_ = -1;
        }
        folder_.reset();
        started_ = false;
    }

    const std::string& skipReason() const { return skipReason_; }
    const std::string& failure() const { return failure_; }
    DockerClient client() const { return DockerClient{socketPath_}; }

    // A new container running `command` in the test image; removed when the engine stops.
    std::string create(const std::vector<std::string>& command) {
        static int counter = 0;
        std::vector<std::string> arguments = {"podman", "create", "--name",
                                              "ruvo-client-test-" + std::to_string(::getpid()) + "-" +
                                                  std::to_string(++counter),
                                              imageName};
        arguments.insert(arguments.end(), command.begin(), command.end());
        CommandResult result = run(arguments, environment_);
        if (result.status != 0) {
            ADD_FAILURE() << "podman create failed: " << result.output;
            return "";
        }
        // The id is the last line; podman may print notices before it.
        std::string output = trimmed(result.output);
        std::string id = output.substr(output.rfind('\n') == std::string::npos ? 0 : output.rfind('\n') + 1);
        created_.push_back(id);
        return id;
    }

    std::optional<DockerContainer> find(const std::string& id, bool all) const {
        for (const DockerContainer& container : client().containers(all))
            if (container.id == id) return container;
        return std::nullopt;
    }

private:
    bool startService() {
        std::string log = *folder_ / "service.log";
        std::vector<std::string> words = {"podman", "system", "service", "--time=0", "unix://" + socketPath_};
        std::vector<std::string> environment = environmentWith(environment_);
        std::vector<char*> argv = pointersInto(words), envp = pointersInto(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
        if (run({"podman", "image", "exists", imageName}, environment_).status == 0) return;
        std::string root = *folder_ / "image";
        std::filesystem::create_directories(root + "/bin");
        std::filesystem::copy_file("/bin/busybox", root + "/bin/busybox");
        CommandResult tar = run({"tar", "-C", root, "-cf", *folder_ / "image.tar", "."}, {});
        CommandResult imported = run({"podman", "import", *folder_ / "image.tar", imageName}, environment_);
        // Another test program may have imported it at the same moment.
        if (run({"podman", "image", "exists", imageName}, environment_).status != 0)
            failure_ = "cannot make the test image: " + tar.output + imported.output;
    }

    bool started_ = false;
    std::string skipReason_;
    std::string failure_;
    std::unique_ptr<SocketFolder> folder_;
    std::string socketPath_;
    std::vector<std::string> environment_;
    pid_t servicePid_ = -1;
    std::vector<std::string> created_;
};

class DockerEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Engine::shared().start(); }
    static void TearDownTestSuite() { Engine::shared().stop(); }

    void SetUp() override {
        if (!Engine::shared().skipReason().empty()) GTEST_SKIP() << Engine::shared().skipReason();
        ASSERT_TRUE(Engine::shared().failure().empty()) << Engine::shared().failure();
    }

    Engine& engine() { return Engine::shared(); }
    DockerClient client() { return engine().client(); }

    // Exit code from the inspect answer; busybox as process 1 ignores SIGTERM, so 137 means killed.
    int exitCode(const std::string& id) {
        auto response = UnixSocketHTTP::perform("GET", "/containers/" + id + "/json", client().socketPath, 5);
        return nlohmann::json::parse(response.body)["State"]["ExitCode"].get<int>();
    }
};

// The next event within `limit`, or absent.
std::optional<DockerEvent> nextWithin(DockerEventStream& stream, std::chrono::seconds limit) {
    std::stop_source stop;
    std::jthread timer([&stop, limit](std::stop_token own) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, own, limit, [] { return false; });
        stop.request_stop();
    });
    return stream.next(stop.get_token());
}

bool awaitEvent(DockerEventStream& stream, const std::string& id, const std::set<std::string>& actions,
                std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        auto event = nextWithin(stream, std::max(left, std::chrono::seconds(1)));
        if (!event) return false;
        if (event->id == id && event->action && actions.contains(*event->action)) return true;
    }
    return false;
}

TEST_F(DockerEngine, ListsInspectsAndStartsContainers) {
    std::string id = engine().create({"/bin/busybox", "sleep", "1000"});
    ASSERT_FALSE(id.empty());
    auto created = engine().find(id, true);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->image, imageName);
    EXPECT_FALSE(created->isRunning());
    EXPECT_TRUE(created->name().starts_with("ruvo-client-test-" + std::to_string(::getpid()) + "-"))
        << created->name();
    EXPECT_FALSE(engine().find(id, false)) << "a created container is not running";
    EXPECT_EQ(client().startedAt(id), std::nullopt) << "never started: the engine's zero time";

    Date before = Date::now();
    client().start(id);
    Date after = Date::now();
    auto running = engine().find(id, false);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->state, "running");
    std::optional<Date> started = client().startedAt(id);
    ASSERT_TRUE(started);
    EXPECT_GE(started->secondsSince1970, before.secondsSince1970 - 2);
    EXPECT_LE(started->secondsSince1970, after.secondsSince1970 + 2);

    EXPECT_NO_THROW(client().start(id)) << "starting a running container succeeds";
    client().kill(id);
}

TEST_F(DockerEngine, StopWaitsOutTheGracePeriodThenKills) {
    // Process 1 of a container ignores SIGTERM unless it handles it: only the kill ends this one.
    std::string stubborn = engine().create({"/bin/busybox", "sleep", "1000"});
    // This one leaves on SIGTERM.
    std::string polite = engine().create(
        {"/bin/busybox", "sh", "-c", "trap 'exit 3' TERM; /bin/busybox sleep 1000 & wait"});
    client().start(stubborn);
    client().start(polite);

    client().stop(stubborn, 1);
    EXPECT_FALSE(engine().find(stubborn, false));
    EXPECT_EQ(exitCode(stubborn), 137);

    client().stop(polite, 30);
    EXPECT_FALSE(engine().find(polite, false));
    EXPECT_EQ(exitCode(polite), 3);

    EXPECT_NO_THROW(client().stop(polite, 1)) << "stopping a stopped container succeeds";
}

TEST_F(DockerEngine, KillEndsAContainerAtOnce) {
    std::string id = engine().create({"/bin/busybox", "sh", "-c", "trap 'exit 3' TERM; /bin/busybox sleep 1000 & wait"});
    client().start(id);
    client().kill(id);
    ASSERT_TRUE(eventually([&] { return !engine().find(id, false); }));
    EXPECT_EQ(exitCode(id), 137);
}

TEST_F(DockerEngine, ErrorsCarryTheEnginesMessage) {
    std::string missing = "ruvo-no-such-container-" + std::to_string(::getpid());
    for (const std::function<void()>& call : std::vector<std::function<void()>>{
             [&] { client().start(missing); },
             [&] { client().stop(missing, 1); },
             [&] { client().kill(missing); },
             [&] { client().startedAt(missing); },
         }) {
        try {
            call();
            ADD_FAILURE() << "no error for a missing container";
        } catch (const DockerClientError& error) {
            EXPECT_EQ(error.kind(), DockerClientError::Kind::http);
            EXPECT_EQ(error.status(), 404);
            EXPECT_NE(error.message().find(missing), std::string::npos) << error.message();
        }
    }
    // An id that looks like a path still names a container, not another endpoint.
    try {
        client().start("../../containers/json");
        ADD_FAILURE() << "no error for a path as an id";
    } catch (const DockerClientError& error) {
        EXPECT_EQ(error.status(), 404) << error.message();
    }
}

TEST_F(DockerEngine, EventStreamSeesAContainerStartAndKill) {
    std::string id = engine().create({"/bin/busybox", "sleep", "1000"});
    auto stream = client().events();
    // The engine starts listening a moment after the request; a start it missed is repeated.
    bool sawStart = false;
    for (int attempt = 0; attempt < 5 && !sawStart; ++attempt) {
        client().start(id);
        sawStart = awaitEvent(*stream, id, {"start"}, std::chrono::seconds(3));
        if (!sawStart) client().kill(id);
    }
    ASSERT_TRUE(sawStart);
    // A forced stop; podman's filter lets no event of a polite stop through ("die" is "died" inside it).
    client().kill(id);
    EXPECT_TRUE(awaitEvent(*stream, id, {"kill", "die", "stop"}, std::chrono::seconds(20)));

    // Cancelling the live stream ends it without an error.
    stream->cancel();
    bool ended = false;
    try {
        while (stream->next()) {
        }
        ended = true;
    } catch (...) {
    }
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace ruvo
