// Stands in for a kubectl port-forward in the tests: started under the name kubectl with
// port-forward arguments, it listens on 127.0.0.1 at the local port of its first "LOCAL:REMOTE"
// argument and closes what it accepts, until a signal ends it. It never talks to a cluster.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    int port = 0;
    for (int i = 1; i < argc && port == 0; ++i) {
        std::string word = argv[i];
        size_t colon = word.find(':');
        if (colon != std::string::npos && colon > 0) port = std::atoi(word.substr(0, colon).c_str());
    }
    if (port <= 0 || port > 65535) return 2;
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0) {
        std::perror("listen");
        return 3;
    }
    for (;;) {
        int connection = ::accept(listener, nullptr, nullptr);
        if (connection >= 0) ::close(connection);
    }
}
