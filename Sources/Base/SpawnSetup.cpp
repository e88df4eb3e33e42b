/*
 * The constructor initialises the attributes and then the file actions, setting a ready flag after
 * each one. It stops at the first failure and keeps its error number, so the destructor frees only
 * what was set up.
 */
#include "Base/SpawnSetup.h"

#include <csignal>

namespace ruvo {

SpawnSetup::SpawnSetup(Detach detach) noexcept {
    if ((error_ = posix_spawnattr_init(&attributes_)) != 0) return;
    attributesReady_ = true;
    if ((error_ = posix_spawn_file_actions_init(&actions_)) != 0) return;
    actionsReady_ = true;

    sigset_t everySignal;
    sigset_t noSignal;
    sigfillset(&everySignal);
    sigemptyset(&noSignal);
    posix_spawnattr_setsigdefault(&attributes_, &everySignal);
    posix_spawnattr_setsigmask(&attributes_, &noSignal);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (detach == Detach::session) {
        flags |= POSIX_SPAWN_SETSID;
    } else {
        // Group 0 makes the child's own process ID its group ID.
        posix_spawnattr_setpgroup(&attributes_, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    // The flags make posix_spawn apply the signal defaults, the empty mask and the chosen group or
    // session.
    posix_spawnattr_setflags(&attributes_, flags);
}

SpawnSetup::~SpawnSetup() {
    if (actionsReady_) posix_spawn_file_actions_destroy(&actions_);
    if (attributesReady_) posix_spawnattr_destroy(&attributes_);
}

} // namespace ruvo
