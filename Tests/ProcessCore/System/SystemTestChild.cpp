// A child process for the system tests. It answers one line on stdout for each command line read
// on stdin, so that a test knows when the child's state is in place:
//   tcp4 | tcp6 | tcpboth    listen on a new loopback port        -> "port N"
//   bound | udp              a TCP socket that only binds, a UDP socket -> "port N"
//   connect N                a TCP connection to 127.0.0.1:N      -> "port <local port>"
//   unix PATH                a listening unix socket              -> "ok"
//   openfile                 open /dev/null and keep it           -> "ok"
//   swap                     close that file, then listen on tcp4 -> "port N"
//   closeall                 close every socket made so far       -> "ok"
//   retitle                  overwrite the last argument with Bs  -> "ok"
//   chdir PATH               change the working directory         -> "ok"
//   newgroup                 lead a process group of its own      -> "ok"
//   nondumpable [UID]        become user UID (from root), then not dumpable -> "ok"
//   alloc MB                 allocate and touch MB mebibytes      -> "ok"
//   busy                     -> "ok", then spin for ever
//   exec PATH ARGV...        replace the program (no answer)
//   exit                     end at once (no answer)
// It ends when stdin closes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<int> sockets;
int openFile = -1;

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::_Exit(3);
}

int port(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) fail("getsockname");
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

// A TCP or UDP socket on loopback; `listening` only for TCP.
int makeSocket(int family, int type, int portNumber, bool listening) {
    int fd = socket(family, type | SOCK_CLOEXEC, 0);
    if (fd < 0) fail("socket");
    int yes = 1;
    if (family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    int result;
    if (family == AF_INET) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(portNumber));
        result = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(static_cast<uint16_t>(portNumber));
        result = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (result != 0) {
        close(fd);
        return -1;
    }
    if (listening && listen(fd, 16) != 0) fail("listen");
    sockets.push_back(fd);
    return fd;
}

int listenBoth() {
    // The same port over IPv6 and IPv4; retry when the IPv4 side of the chosen port is taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int six = makeSocket(AF_INET6, SOCK_STREAM, 0, true);
        if (six < 0) fail("bind6");
        int number = port(six);
        if (makeSocket(AF_INET, SOCK_STREAM, number, true) >= 0) return number;
        sockets.pop_back();
        close(six);
    }
    fail("no common port");
}

} // namespace

int main(int argc, char** argv) {
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "tcp4") {
            int fd = makeSocket(AF_INET, SOCK_STREAM, 0, true);
            if (fd < 0) fail("bind");
            std::cout << "port " << port(fd) << std::endl;
        } else if (command == "tcp6") {
            int fd = makeSocket(AF_INET6, SOCK_STREAM, 0, true);
            if (fd < 0) fail("bind6");
            std::cout << "port " << port(fd) << std::endl;
        } else if (command == "tcpboth") {
            std::cout << "port " << listenBoth() << std::endl;
        } else if (command == "bound" || command == "udp") {
            int fd = makeSocket(AF_INET, command == "udp" ? SOCK_DGRAM : SOCK_STREAM, 0, false);
            if (fd < 0) fail("bind");
            std::cout << "port " << port(fd) << std::endl;
        } else if (command == "connect") {
            int target = 0;
            words >> target;
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(target));
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("connect");
            sockets.push_back(fd);
            std::cout << "port " << port(fd) << std::endl;
        } else if (command == "unix") {
            std::string path;
            words >> path;
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0)
                fail("unix");
            sockets.push_back(fd);
            std::cout << "ok" << std::endl;
        } else if (command == "openfile") {
            openFile = open("/dev/null", O_RDONLY | O_CLOEXEC);
            std::cout << "ok" << std::endl;
        } else if (command == "swap") {
            close(openFile);
            int fd = makeSocket(AF_INET, SOCK_STREAM, 0, true);
            if (fd < 0) fail("bind");
            std::cout << "port " << port(fd) << std::endl;
        } else if (command == "closeall") {
            for (int fd : sockets) close(fd);
            sockets.clear();
            std::cout << "ok" << std::endl;
        } else if (command == "retitle") {
            char* last = argv[argc - 1];
            for (size_t i = 0, n = std::strlen(last); i < n; ++i) last[i] = 'B';
            std::cout << "ok" << std::endl;
        } else if (command == "chdir") {
            std::string path;
            words >> path;
            if (chdir(path.c_str()) != 0) fail("chdir");
            std::cout << "ok" << std::endl;
        } else if (command == "newgroup") {
            if (setpgid(0, 0) != 0) fail("setpgid");
            std::cout << "ok" << std::endl;
        } else if (command == "nondumpable") {
            unsigned user = 0;
            if (words >> user && (setgid(user) != 0 || setuid(user) != 0)) fail("setuid");
            if (prctl(PR_SET_DUMPABLE, 0) != 0) fail("prctl");
            std::cout << "ok" << std::endl;
        } else if (command == "alloc") {
            size_t megabytes = 0;
            words >> megabytes;
            auto* block = static_cast<volatile char*>(std::malloc(megabytes << 20));
            for (size_t i = 0; i < (megabytes << 20); i += 4096) block[i] = 1;
            std::cout << "ok" << std::endl;
        } else if (command == "busy") {
            std::cout << "ok" << std::endl;
            volatile unsigned long counter = 0;
            while (true) counter = counter + 1;
        } else if (command == "exec") {
            std::vector<std::string> words_;
            std::string word;
            while (words >> word) words_.push_back(word);
            std::vector<char*> arguments;
            for (auto& w : words_) arguments.push_back(w.data());
            arguments.push_back(nullptr);
            execv(arguments[0], arguments.data() + 1);
            fail("exec");
        } else if (command == "exit") {
            std::_Exit(0);
        } else {
            std::cout << "unknown" << std::endl;
        }
    }
    return 0;
}
