/*
 * Starts podman's API service as a child, on a socket inside a fresh temporary folder, and points
 * it and every command run through `podman()` at one containers.conf in that folder through
 * CONTAINERS_CONF. The constructor stops at its first failure and leaves the reason in `error_`,
 * so callers check `error()` before using `socketPath()` or `create()`. Each id that `create()`
 * returns is recorded, and the destructor force-removes those containers, then stops the service
 * and deletes the folder.
 */
#pragma once

// A real Docker-compatible engine for a benchmark: podman's API service on a socket of its own,
// with host networking and no cgroup limits, holding containers made from a busybox image.

#include "Base/FileIO.h"
#include "DockerClient/DockerClientError.h"
#include "DockerClient/UnixSocketHTTP.h"
#include "ProcessCore/System/Subprocess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ruvo::bench {

class PodmanService {
public:
    static constexpr const char* imageName = "localhost/ruvo-test-busybox:1";

    // Starts the service; `error()` says why when it could not.
    PodmanService() {
        podman_ = findOnPath("podman");
        if (!podman_) {
            error_ = "podman is not installed";
            return;
        }
        if (::access("/bin/busybox", X_OK) != 0) {
            error_ = "busybox-static is not installed";
            return;
        }
        // mkdtemp rewrites the XXXXXX in place, so `folder_` holds the real path afterwards.
        folder_ = "/tmp/ruvo-bench-engine-XXXXXX";
        if (::mkdtemp(folder_.data()) == nullptr) {
            error_ = "no temporary folder";
            return;
        }
        socketPath_ = folder_ + "/engine.sock";
        conf_ = folder_ + "/containers.conf";
        std::ofstream(conf_) << "[containers]\ndefault_ulimits = []\nnetns = \"host\"\n"
                                "[engine]\nruntime = \"runc\"\ncgroup_manager = \"cgroupfs\"\nevents_logger = \"file\"\n";
        // --time=0 gives the service no idle timeout, so it stays up between a benchmark's calls.
        std::vector<std::string> argv = {*podman_, "system", "service", "--time=0", "unix://" + socketPath_};
        std::vector<std::string> environment = environmentEntries();
        std::vector<char*> args, envp;
        for (auto& word : argv) args.push_back(word.data());
        args.push_back(nullptr);
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        // Standard input, output and error go to /dev/null, so the service writes nothing into the
        // benchmark's output.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // `args` and `envp` point into `argv` and `environment`, which must outlive this call.
        int spawned = ::posix_spawn(&pid_, podman_->c_str(), &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = -1;
            error_ = "cannot start podman";
            return;
        }
        bool answering = false;
        // Polls at most 300 times, each ping limited to 2 s, with 100 ms between tries: about 30 s
        // of sleeping before giving up. A connection error, thrown as DockerClientError while the
        // socket is not yet there, counts as not answering.
        for (int attempt = 0; attempt < 300 && !answering; ++attempt) {
            try {
                answering = UnixSocketHTTP::perform("GET", "/_ping", socketPath_, 2).status == 200;
            } catch (const DockerClientError&) {
            }
            if (!answering) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!answering) {
            error_ = "the podman service did not answer";
            return;
        }
        // The image is made only when it is missing, so later runs reuse it.
        if (podman({"image", "exists", imageName}).exitStatus != 0) makeImage();
    }

    ~PodmanService() {
        if (!containers_.empty()) {
            // --time 0 kills the containers without a grace period, and one command removes them
            // all.
            std::vector<std::string> words = {"rm", "--force", "--time", "0"};
            words.insert(words.end(), containers_.begin(), containers_.end());
            podman(words);
        }
        // Containers are removed before the service gets SIGTERM.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        // `folder_` is empty when the constructor stopped before mkdtemp, and then there is
        // nothing to remove.
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    PodmanService(const PodmanService&) = delete;
    PodmanService& operator=(const PodmanService&) = delete;

    const std::string& error() const { return error_; }
    const std::string& socketPath() const { return socketPath_; }

    // A new container of the test image running a long sleep; its id, or empty when podman failed.
    std::string create(const std::string& name) {
        auto result = podman({"create", "--name", name, imageName, "/bin/busybox", "sleep", "100000"});
        // The captured output can hold other lines before the id. Trailing newlines and spaces are
        // trimmed, then only the last line is kept: "note\nabc123\n" gives "abc123".
        std::string id = result.output;
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        if (auto newline = id.rfind('\n'); newline != std::string::npos) id = id.substr(newline + 1);
        if (result.exitStatus != 0 || id.empty()) return "";
        containers_.push_back(id);
        return id;
    }

    // Each command gets the service's CONTAINERS_CONF, so it uses the same configuration, and is
    // limited to two minutes.
    Subprocess::Result podman(const std::vector<std::string>& words) const {
        Subprocess program;
        program.executable = *podman_;
        program.arguments = words;
        program.environment = Subprocess::currentEnvironment();
        program.environment["CONTAINERS_CONF"] = conf_;
        program.output = Subprocess::Stream::capture;
        program.timeLimit = std::chrono::minutes(2);
        return program.run();
    }

private:
    // NAME=VALUE strings for posix_spawn's envp: the current environment with CONTAINERS_CONF set
    // to this folder's file.
    std::vector<std::string> environmentEntries() const {
        std::vector<std::string> entries;
        auto environment = Subprocess::currentEnvironment();
        environment["CONTAINERS_CONF"] = conf_;
        for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
        return entries;
    }

    // A tiny image holding only busybox.
    void makeImage() {
        std::string root = folder_ + "/image";
        std::filesystem::create_directories(root + "/bin");
        std::filesystem::copy_file("/bin/busybox", root + "/bin/busybox");
        Subprocess tar;
        tar.executable = "/bin/tar";
        // The tar holds bin/busybox at its root. Its exit status is not checked; the `image
        // exists` check after the import reports any failure.
        tar.arguments = {"-C", root, "-cf", folder_ + "/image.tar", "."};
        tar.run();
        podman({"import", folder_ + "/image.tar", imageName});
        if (podman({"image", "exists", imageName}).exitStatus != 0) error_ = "cannot make the busybox image";
    }

    std::optional<std::string> podman_;
    std::string error_;
    std::string folder_;
    std::string socketPath_;
    std::string conf_;
    pid_t pid_ = -1;
    std::vector<std::string> containers_;
};

} // namespace ruvo::bench
