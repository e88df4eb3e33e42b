// Runs a program among items for it to find, and ends them with it:
//   ruvo_bench_item_host <folder> <idle-count> <program> [arguments...]
// In <folder> it starts ten items, each in a project folder of its own and working a little (ItemWorker.cpp):
// four node scripts, three databases and three servers listening on loopback ports; and <idle-count> processes
// that only wait, so that a scan has a desktop's worth of processes to read. Then it starts the program. A SIGTERM
// is passed on to the program; when the program ends, everything else is killed and the host ends with the
// program's exit status. Run as the first process of a PID namespace of its own (unshare -p -f --mount-proc), the
// program sees these processes and no others.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::vector<pid_t> children;

// Starts `program` (looked up on PATH) with `arguments` (the first is the name it is called by) in `directory` when one
// is given, with our environment and the `extra` variables; -1 when it cannot start.
pid_t spawn(const std::string& program, std::vector<std::string> arguments, const std::string& directory,
            const std::map<std::string, std::string>& extra) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
    for (const auto& [name, value] : extra) variables.push_back(name + "=" + value);
    std::vector<char*> envp, argv;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, every;
    sigemptyset(&none);
    sigfillset(&every);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &every);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "ruvo_bench_item_host: cannot start %s\n", program.c_str());
        return -1;
    }
    return pid;
}

std::string project(const std::string& folder, const std::string& name) {
    std::string directory = folder + "/" + name;
    std::filesystem::create_directories(directory);
    return directory;
}

pid_t idle() {
    pid_t pid = fork();
    if (pid != 0) return pid;
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (;;) pause();
}

void endChildren() {
    for (pid_t pid : children)
        if (pid > 0) kill(pid, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {}
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <folder> <idle-count> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    int idleCount = std::atoi(argv[2]);

    // The signals are taken one by one below, so none interrupts the start.
    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGTERM);
    sigaddset(&watched, SIGINT);
    sigaddset(&watched, SIGCHLD);
    sigprocmask(SIG_BLOCK, &watched, nullptr);

    for (int i = 0; i < idleCount; ++i) children.push_back(idle());
    for (int i = 0; i < 4; ++i)
        children.push_back(spawn(RUVO_ITEM_WORKER, {"node", "dev.js"}, project(folder, "web-" + std::to_string(i)),
                                 {{"npm_lifecycle_event", "dev"}}));
    for (const char* database : {"redis-server", "postgres", "mongod"})
        children.push_back(spawn(RUVO_ITEM_WORKER, {database}, project(folder, database), {}));
    for (int i = 0; i < 3; ++i) {
        std::string name = "api-" + std::to_string(i);
        children.push_back(spawn(RUVO_ITEM_WORKER, {name, "--listen"}, project(folder, name), {}));
    }

    std::vector<std::string> arguments(argv + 3, argv + argc);
    pid_t program = spawn(arguments.front(), arguments, "", {});
    if (program < 0) {
        endChildren();
        return 1;
    }

    int programStatus = 0;
    for (bool running = true; running;) {
        int signal = 0;
        if (sigwait(&watched, &signal) != 0) continue;
        if (signal == SIGTERM || signal == SIGINT) {
            kill(program, SIGTERM);
            continue;
        }
        // SIGCHLD: collect whatever ended; as a namespace's first process that includes orphans.
        int status = 0;
        for (pid_t ended; (ended = waitpid(-1, &status, WNOHANG)) > 0;)
            if (ended == program) {
                programStatus = status;
                running = false;
            }
    }
    endChildren();
    return WIFEXITED(programStatus) ? WEXITSTATUS(programStatus) : 1;
}
