#include "ProcessCore/Kubernetes/KubeConfigCache.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace ruvo {
namespace {

using Context = KubeConfig::Context;
using std::nullopt;
using testing::TemporaryFolder;

// Gives the file a chosen modification date, so tests decide when it "changed".
void setModified(const std::string& path, time_t seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string contextFile(const std::string& current, const std::string& name, const std::string& namespaceName) {
    std::string text = "contexts:\n- context:\n    cluster: " + name + "-cluster\n";
    if (!namespaceName.empty()) text += "    namespace: " + namespaceName + "\n";
    text += "  name: " + name + "\n";
    if (!current.empty()) text += "current-context: " + current + "\n";
    return text;
}

class KubeConfigCacheFiles : public ::testing::Test {
protected:
    // Writes the file "config" whose one context, also the current one, is `context`, dated `modified`.
    std::string writeConfig(const std::string& context, time_t modified) {
        std::string path = folder.write("config", contextFile(context, context, ""));
        setModified(path, modified);
        return path;
    }

    TemporaryFolder folder{"ruvo-kubeconfig"};
    KubeConfigCache cache;
};

TEST_F(KubeConfigCacheFiles, MergesTheFilesOfAKubeconfigList) {
    std::string first = folder.write("first", contextFile("", "dev", ""));
    std::string second = folder.write("second", contextFile("dev", "dev", "shop") + contextFile("", "prod", ""));
    std::string environment = first + "::" + folder / "missing" + ":" + second + ":";

    KubeConfig merged = cache.config(KubeConfig::paths(nullopt, environment, folder.path()));
    EXPECT_EQ(merged,
              (KubeConfig{"dev", {Context{"dev", "dev-cluster", nullopt}, Context{"prod", "prod-cluster", nullopt}}}));
    // A file listed twice merges to the same as once.
    EXPECT_EQ(cache.config({first, second, first, second}), merged);
}

TEST_F(KubeConfigCacheFiles, DefaultFileUnderHomeAndMissingExplicitPath) {
    folder.write(".kube/config", contextFile("home", "home", ""));
    EXPECT_EQ(cache.config(KubeConfig::paths("", ":", folder.path())).currentContext, "home");
    // An explicit path wins even when no such file exists, and then contributes nothing.
    EXPECT_EQ(cache.config(KubeConfig::paths(folder / "nope", folder / ".kube/config", folder.path())), KubeConfig{});
    EXPECT_EQ(cache.config({}), KubeConfig{});
}

TEST_F(KubeConfigCacheFiles, RereadsOnlyWhenTheDateChanges) {
    std::string path = writeConfig("one", 1'000'000);
    EXPECT_EQ(cache.config({path}).currentContext, "one");

    // New contents under the same date are not read.
    writeConfig("two", 1'000'000);
    EXPECT_EQ(cache.config({path}).currentContext, "one");

    setModified(path, 1'000'001);
    EXPECT_EQ(cache.config({path}).currentContext, "two");
}

TEST_F(KubeConfigCacheFiles, AFileThatDisappearsLosesItsEntry) {
    std::string path = writeConfig("one", 2'000'000);
    EXPECT_EQ(cache.config({path}).currentContext, "one");

    std::filesystem::remove(path);
    EXPECT_EQ(cache.config({path}), KubeConfig{});

    // Back with the old date but new contents: nothing cached is left to stand in for it.
    writeConfig("two", 2'000'000);
    EXPECT_EQ(cache.config({path}).currentContext, "two");
}

TEST_F(KubeConfigCacheFiles, AnUnreadableItemKeepsTheOldEntryButDoesNotUseIt) {
    std::string path = writeConfig("one", 3'000'000);
    EXPECT_EQ(cache.config({path}).currentContext, "one");

    // A folder in its place has a date but no contents to read.
    std::filesystem::remove(path);
    folder.makeFolder("config");
    setModified(path, 3'000'005);
    EXPECT_EQ(cache.config({path}), KubeConfig{});

    // The file back under its first date: the kept entry answers without a read.
    std::filesystem::remove(path);
    writeConfig("two", 3'000'000);
    EXPECT_EQ(cache.config({path}).currentContext, "one");
}

TEST_F(KubeConfigCacheFiles, AFifoIsNeverOpened) {
    std::string path = folder / "fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(cache.config({path}), KubeConfig{});
}

TEST_F(KubeConfigCacheFiles, InvalidUtf8IsReplacedNotFatal) {
    std::string path = folder.write("config", "current-context: caf\xC3\n\xFF\xFE\ncontexts:\n- name: ok\n");
    KubeConfig config = cache.config({path});
    EXPECT_EQ(config.currentContext, "caf\xEF\xBF\xBD");
    EXPECT_EQ(config.contexts, (std::vector<Context>{Context{"ok", nullopt, nullopt}}));
}

TEST_F(KubeConfigCacheFiles, FollowsALinkToItsFile) {
    std::string target = folder.write("real", contextFile("one", "one", ""));
    std::string link = folder / "link";
    std::filesystem::create_symlink(target, link);
    setModified(target, 4'000'000);
    EXPECT_EQ(cache.config({link}).currentContext, "one");
    folder.write("real", contextFile("two", "two", ""));
    setModified(target, 4'000'001);
    EXPECT_EQ(cache.config({link}).currentContext, "two");
}

} // namespace
} // namespace ruvo
