#pragma once

#include <spawn.h>

namespace ruvo {

// What posix_spawn needs for a child that starts clean, freed on every way out: every signal at its
// default disposition and none blocked (an exec passes on what this process ignores or blocks), and a
// process group or a session of its own. File actions are added by the caller.
class SpawnSetup {
public:
    enum class Detach {
        // Its own process group, so that one signal to the group also reaches what the child starts.
        processGroup,
        // Its own session, so that closing this process's terminal or group spares it.
        session,
    };

    explicit SpawnSetup(Detach detach) noexcept;
    ~SpawnSetup();
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // 0, or the error number of a set-up that failed; nothing else may be used then.
    int error() const noexcept { return error_; }
    posix_spawn_file_actions_t* actions() noexcept { return &actions_; }
    const posix_spawnattr_t* attributes() const noexcept { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
    bool attributesReady_ = false;
    bool actionsReady_ = false;
    int error_ = 0;
};

} // namespace ruvo
