#pragma once

#include "Base/FileIO.h"
#include "Base/UniqueFd.h"
#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruvo::testing {

// How long these tests wait for what they started: npm and login shells can be slow on a busy machine.
inline constexpr std::chrono::seconds patience{20};

// Kills a process group when the scope ends: what a test's child left in its group once the child
// itself was collected. The group keeps its number while anything is left in it.
struct LeftoverGroup {
    pid_t group;
    ~LeftoverGroup() { ::kill(-group, SIGKILL); }
};

// A unique temporary folder that stands in for the user's home: HOME and the XDG folders point
// into it until it goes away.
class TemporaryHome : public TemporaryFolder {
public:
    TemporaryHome() : TemporaryFolder("ruvo-registry") {
        environment_.set("HOME", path());
        environment_.set("XDG_CONFIG_HOME", path() + "/.config");
        environment_.set("XDG_DATA_HOME", path() + "/.local/share");
        environment_.set("XDG_CACHE_HOME", path() + "/.cache");
        environment_.set("XDG_STATE_HOME", path() + "/.local/state");
        // npm must not reach out for updates or funding notices while it runs a test's script.
        write(".npmrc", "update-notifier=false\nfund=false\naudit=false\n");
    }

private:
    ScopedEnvironment environment_;
};

// Holds a port for this test program until it ends, against every other test program that asks
// (the lock goes with the process, however it ends). Without it two programs running side by side
// could draw the same port, and the second server to bind it fails while the first one answers for it.
inline bool reservePortAcrossPrograms(uint16_t port) {
    static std::vector<UniqueFd> held;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "ruvo-test-ports";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string path = (folder / std::to_string(port)).string();
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) return true; // no folder to lock in: the draw alone must do
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
    held.push_back(std::move(fd));
    return true;
}

// A port that was free a moment ago, for a server the test starts. Drawn at random from below the
// kernel's ephemeral range: a port the kernel picked is free again once the probe closes, and the
// next outgoing connection (every `accepts` is one) could take it before the server binds it. A
// port is handed out once per test program, and to one test program at a time.
inline uint16_t freePort() {
    static std::mutex mutex;
    static std::set<uint16_t> handedOut;
    static std::mt19937 random{std::random_device{}()};
    int ephemeralStart = 32768;
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); range) range >> ephemeralStart;
    const int low = 10000, high = std::min(ephemeralStart, 65536) - 1;

    auto bindable = [](uint16_t port) -> std::optional<uint16_t> {
        UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        socklen_t length = sizeof address;
        if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return std::nullopt;
        return ntohs(address.sin_port);
    };

    std::lock_guard lock(mutex);
    if (high - low > 1000) {
        std::uniform_int_distribution<int> pick(low, high);
        for (int attempt = 0; attempt < 500; ++attempt) {
            auto port = static_cast<uint16_t>(pick(random));
            if (handedOut.contains(port) || !bindable(port)) continue;
            handedOut.insert(port);
            if (!reservePortAcrossPrograms(port)) continue;
            return port;
        }
    }
    // A machine whose ephemeral range leaves too little room below it: the kernel's pick.
    if (auto port = bindable(0)) {
        handedOut.insert(*port);
        return *port;
    }
    throw std::runtime_error("no free port");
}

inline bool accepts(uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return fd && ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// The first of the candidates that can be run, else the program found on PATH; empty when none.
inline std::string program(const std::string& name, const std::vector<std::string>& candidates = {}) {
    for (const auto& candidate : candidates)
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    return findOnPath(name).value_or("");
}

inline std::string python() { return program("python3", {"/usr/bin/python3"}); }

// A small server: listens on $PORT and closes what it accepts (so probes never fill its backlog),
// records each SIGTERM in $RECORD_TERM (and then keeps running), and starts one copy of itself on
// $CHILD_PORT.
inline const char* serverScript = R"(import os, signal, socket, subprocess
record = os.environ.get("RECORD_TERM")
if record:
    def on_term(number, frame):
        with open(record, "a") as log:
            log.write("TERM\n")
    signal.signal(signal.SIGTERM, on_term)
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", int(os.environ["PORT"])))
listener.listen(8)
child_port = os.environ.get("CHILD_PORT")
if child_port:
    env = dict(os.environ)
    env["PORT"] = env.pop("CHILD_PORT")
    subprocess.Popen([os.environ["CHILD_PYTHON"], os.path.abspath(__file__)], env=env)
while True:
    connection, _ = listener.accept()
    connection.close()
)";

} // namespace ruvo::testing
