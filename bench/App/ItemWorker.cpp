// One item of the application benchmark: started by the item host under the name of what it stands for (node,
// redis-server, ...), it computes a little a hundred times a second, as a dev server or a database with a few
// clients would, so that its CPU figure moves from one sample to the next; with --listen it also listens on a
// loopback port. It runs until it is killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != "--listen") continue;
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) return 1;
    }
    volatile unsigned sink = 0;
    for (unsigned round = 0;; ++round) {
        for (unsigned i = 0; i < 15000 + (round % 7) * 4000; ++i) sink = sink + i * 2654435761u;
        usleep(10000);
    }
}
