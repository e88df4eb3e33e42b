/*
 * Checks how PrivateFolder::open treats a missing folder, an existing folder with loose
 * permissions, and paths it must refuse. It also checks which folder PrivateFolder::runtimeFolder
 * picks with and without XDG_RUNTIME_DIR set. Each test works inside its own temporary folder held
 * by the fixture, and modeOf reads back the permission bits the code under test left behind.
 */
#include "Platform/PrivateFolder.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo {
namespace {

// lstat is used so a symbolic link reports its own mode rather than its target's. The 07777 mask
// drops the file-type bits and keeps the permission and setuid, setgid and sticky bits. A failed
// lstat records a non-fatal failure and returns the bits of the zeroed stat.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class PrivateFolderTest : public ::testing::Test {
protected:
    // A fresh folder is made for each test and removed after it, so the tests never see each
    // other's files.
    testing::TemporaryFolder temporary{"ruvo-private"};
};

TEST_F(PrivateFolderTest, AMissingFolderIsMadeForTheOwnerAlone) {
    std::string path = temporary / "made";
    auto folder = PrivateFolder::open(path);
    // open returns an expected-like value, and the error is streamed so a failure shows why the
    // folder was refused.
    ASSERT_TRUE(folder.has_value()) << folder.error();
    EXPECT_TRUE(folder->valid());
    EXPECT_EQ(modeOf(path), 0700u);
}

TEST_F(PrivateFolderTest, LoosePermissionsAreTakenAway) {
    std::string path = temporary.makeFolder("loose");
    ::chmod(path.c_str(), 0777);
    // The folder already exists at 0777, so this passes only if open tightens it rather than
    // refusing it.
    ASSERT_TRUE(PrivateFolder::open(path).has_value());
    EXPECT_EQ(modeOf(path), 0700u);
}

TEST_F(PrivateFolderTest, ALinkAFileOrAnotherUsersFolderIsRefused) {
    std::string target = temporary.makeFolder("target");
    std::string link = temporary / "link";
    // The link points at a real folder, yet open must still refuse it because the path itself is a
    // link.
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(PrivateFolder::open(link).has_value());

    std::string file = temporary.write("file", "x");
    EXPECT_FALSE(PrivateFolder::open(file).has_value());

    // Only root can hand a folder to another owner, so this part runs only under root and is
    // skipped otherwise.
    if (::geteuid() == 0) {
        std::string theirs = temporary.makeFolder("theirs");
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        ::chmod(theirs.c_str(), 0777);
        auto refused = PrivateFolder::open(theirs);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), EPERM);
        // Refusal must happen before any chmod, so the other owner's loose mode survives.
        EXPECT_EQ(modeOf(theirs), 0777u) << "another user's folder is left as it is";
    }
}

TEST_F(PrivateFolderTest, RuntimeFolderIsTheSessionsOwnElseAPrivateOneInTmp) {
    testing::ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", temporary.path());
    // When XDG_RUNTIME_DIR is set, its value is returned exactly as given.
    EXPECT_EQ(PrivateFolder::runtimeFolder(), temporary.path());

    environment.unset("XDG_RUNTIME_DIR");
    auto fallback = PrivateFolder::runtimeFolder();
    ASSERT_TRUE(fallback.has_value());
    // The fallback is named after the effective user id, so each user gets their own folder in
    // /tmp, made with mode 0700.
    EXPECT_EQ(*fallback, "/tmp/ruvo-" + std::to_string(::geteuid()));
    EXPECT_EQ(modeOf(*fallback), 0700u);
}

} // namespace
} // namespace ruvo
