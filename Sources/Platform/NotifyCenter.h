#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// System-wide, payload-free notifications between the user's own processes. Each name is a file
// in one private folder: a post writes to it, observers watch the folder with inotify.
namespace ruvo::NotifyCenter {

// $XDG_RUNTIME_DIR/ruvo-notify, or /tmp/ruvo-notify-<uid> without a runtime folder.
std::string folderPath();

// The file a name is posted through: characters outside [A-Za-z0-9._-] and a leading dot are
// escaped as %XX, so any name stays one plain entry of the folder.
std::string fileName(std::string_view name);

// False when the folder is unusable (another user's, not a folder) or the write failed.
bool post(std::string_view name);

class Observation;

// Calls `handler` on the observation's own thread once per post of `name`, and once more
// whenever the kernel dropped events. Null when the folder is unusable or inotify failed.
std::unique_ptr<Observation> observe(std::string name, std::function<void()> handler);

// One running observation; releasing it stops and joins its thread, after which the handler is
// never called again. Releasing it from inside its own handler is allowed.
class Observation {
public:
    ~Observation();
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

    struct State;

private:
    friend std::unique_ptr<Observation> observe(std::string name, std::function<void()> handler);
    explicit Observation(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

} // namespace ruvo::NotifyCenter
