// Plays the widget's side from a separate process:
//   helper [--as-nobody] post NAME
//   helper [--as-nobody] enqueue ROOT COUNT      (exit 0 when every command was written)
//   helper [--as-nobody] status ROOT NOW         (exit code: 0 running, 1 not running, 2 no access)
#include "SharedState/DarwinNotification.h"
#include "SharedState/SharedStore.h"

#include <cstdlib>
#include <exception>
#include <grp.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace ruvo;
    int at = 1;
    if (at < argc && std::string(argv[at]) == "--as-nobody") {
        ++at;
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 70;
    }
    if (argc - at < 2) return 64;
    std::string mode = argv[at];
    try {
        if (mode == "post") {
            DarwinNotification::post(argv[at + 1]);
            return 0;
        }
        if (mode == "enqueue" && argc - at >= 3) {
            SharedStore store(argv[at + 1]);
            int count = std::atoi(argv[at + 2]);
            for (int i = 0; i < count; ++i)
                store.enqueue(WidgetCommand("item-" + std::to_string(i), WidgetCommand::Action::start, Uuid::random(),
                                            Date{1000.0 + i}));
            return 0;
        }
        if (mode == "status" && argc - at >= 3) {
            return static_cast<int>(SharedStore(argv[at + 1]).appStatus(Date{std::atof(argv[at + 2])}));
        }
    } catch (const std::exception&) {
        return 1;
    }
    return 64;
}
