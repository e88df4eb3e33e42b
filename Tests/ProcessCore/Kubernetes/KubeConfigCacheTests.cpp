#include "ProcessCore/Kubernetes/KubeConfigCache.h"

#include "Support/CoreLogCapture.h"
#include "Support/MemoryLimit.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace ruvo {
namespace {

using Context = KubeConfig::Context;
using std::nullopt;
using testing::allowOnly;
using testing::TemporaryFolder;

// Gives the file a chosen modification date, so tests decide when it "changed".
void setModified(const std::string& path, time_t seconds, long nanoseconds = 0) {
    timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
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

    KubeConfig merged = *cache.config(KubeConfig::paths(nullopt, environment, folder.path()));
    EXPECT_EQ(merged,
              (KubeConfig{"dev", {Context{"dev", "dev-cluster", nullopt}, Context{"prod", "prod-cluster", nullopt}}}));
    // A file listed twice merges to the same as once.
    EXPECT_EQ(*cache.config({first, second, first, second}), merged);
}

TEST_F(KubeConfigCacheFiles, DefaultFileUnderHomeAndMissingExplicitPath) {
    folder.write(".kube/config", contextFile("home", "home", ""));
    EXPECT_EQ(cache.config(KubeConfig::paths("", ":", folder.path()))->currentContext, "home");
    // An explicit path wins even when no such file exists, and then contributes nothing.
    EXPECT_EQ(*cache.config(KubeConfig::paths(folder / "nope", folder / ".kube/config", folder.path())), KubeConfig{});
    EXPECT_EQ(*cache.config({}), KubeConfig{});
}

TEST_F(KubeConfigCacheFiles, RereadsOnlyWhenTheDateChanges) {
    std::string path = writeConfig("one", 1'000'000);
    EXPECT_EQ(cache.config({path})->currentContext, "one");

    // New contents under the same date are not read.
    writeConfig("two", 1'000'000);
    EXPECT_EQ(cache.config({path})->currentContext, "one");

    setModified(path, 1'000'001);
    EXPECT_EQ(cache.config({path})->currentContext, "two");
}

TEST_F(KubeConfigCacheFiles, AFileThatDisappearsLosesItsEntry) {
    std::string path = writeConfig("one", 2'000'000);
    EXPECT_EQ(cache.config({path})->currentContext, "one");

    std::filesystem::remove(path);
    EXPECT_EQ(*cache.config({path}), KubeConfig{});

    // Back with the old date but new contents: nothing cached is left to stand in for it.
    writeConfig("two", 2'000'000);
    EXPECT_EQ(cache.config({path})->currentContext, "two");
}

TEST_F(KubeConfigCacheFiles, AnUnreadableItemKeepsTheOldEntryButDoesNotUseIt) {
    std::string path = writeConfig("one", 3'000'000);
    EXPECT_EQ(cache.config({path})->currentContext, "one");

    // A folder in its place has a date but no contents to read.
    const std::string aside = folder / "aside";
    std::filesystem::rename(path, aside);
    folder.makeFolder("config");
    setModified(path, 3'000'005);
    EXPECT_EQ(*cache.config({path}), KubeConfig{});

    // The same file back under its first date: the kept entry answers without a read.
    std::filesystem::remove(path);
    std::filesystem::rename(aside, path);
    writeConfig("two", 3'000'000);
    EXPECT_EQ(cache.config({path})->currentContext, "one");
}

TEST_F(KubeConfigCacheFiles, AFifoIsNeverOpened) {
    std::string path = folder / "fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(*cache.config({path}), KubeConfig{});
}

TEST_F(KubeConfigCacheFiles, InvalidUtf8IsReplacedNotFatal) {
    std::string path = folder.write("config", "current-context: caf\xC3\n\xFF\xFE\ncontexts:\n- name: ok\n");
    KubeConfig config = *cache.config({path});
    EXPECT_EQ(config.currentContext, "caf\xEF\xBF\xBD");
    EXPECT_EQ(config.contexts, (std::vector<Context>{Context{"ok", nullopt, nullopt}}));
}

TEST_F(KubeConfigCacheFiles, FollowsALinkToItsFile) {
    std::string target = folder.write("real", contextFile("one", "one", ""));
    std::string link = folder / "link";
    std::filesystem::create_symlink(target, link);
    setModified(target, 4'000'000);
    EXPECT_EQ(cache.config({link})->currentContext, "one");
    folder.write("real", contextFile("two", "two", ""));
    setModified(target, 4'000'001);
    EXPECT_EQ(cache.config({link})->currentContext, "two");
}

TEST_F(KubeConfigCacheFiles, AnUnchangedFileIsHandedOutItselfAndEveryChangeIsReadAgain) {
    const time_t date = 5'000'000;
    struct Case {
        std::string name;
        std::function<void(const std::string& path)> change;
        std::string currentContext; // "one" when the file is not read again
    };
    const Case cases[] = {
        {"unchanged", [](const std::string&) {}, "one"},
        {"a nanosecond newer, the same size",
         [&](const std::string& path) {
             testing::writeFile(path, contextFile("two", "two", ""));
             setModified(path, date, 2);
         },
         "two"},
        {"the same date, another size",
         [&](const std::string& path) {
             testing::writeFile(path, contextFile("three", "three", ""));
             setModified(path, date, 1);
         },
         "three"},
        {"the same date and size, another file put in its place",
         [&](const std::string& path) {
             std::string other = folder.write("other", contextFile("two", "two", ""));
             setModified(other, date, 1);
             std::filesystem::rename(other, path);
         },
         "two"},
    };
    for (const auto& c : cases) {
        KubeConfigCache fresh;
        std::string path = folder.write("config", contextFile("one", "one", ""));
        setModified(path, date, 1);
        const std::shared_ptr<const KubeConfig> first = fresh.config({path});
        c.change(path);
        const std::shared_ptr<const KubeConfig> second = fresh.config({path});
        EXPECT_EQ(second->currentContext, c.currentContext) << c.name;
        EXPECT_EQ(second == first, c.currentContext == "one") << c.name;
    }
}

TEST_F(KubeConfigCacheFiles, AListOfFilesIsMergedOnceUntilOneOfThemChanges) {
    std::string first = folder.write("first", contextFile("dev", "dev", ""));
    std::string second = folder.write("second", contextFile("", "prod", ""));
    const auto merged = cache.config({first, second});
    EXPECT_EQ(cache.config({first, second}), merged);
    // A file listed again adds nothing, so the list is that file's own configuration.
    EXPECT_EQ(cache.config({first, first}), cache.config({first}));

    folder.write("second", contextFile("", "stage", ""));
    const auto changed = cache.config({first, second});
    EXPECT_NE(changed, merged);
    EXPECT_EQ(
        *changed,
        (KubeConfig{"dev", {Context{"dev", "dev-cluster", nullopt}, Context{"stage", "stage-cluster", nullopt}}}));
    // What was handed out before stays as it was.
    EXPECT_EQ(merged->contexts.back().name, "prod");
}

TEST_F(KubeConfigCacheFiles, AFileAboveTheBoundIsLeftUnreadAndSaidSoOncePerVersion) {
    testing::CoreLogCapture log;
    // A real configuration at its start, then a hole to one byte past the bound: nothing of it is read.
    const std::string small = contextFile("big", "big", "");
    std::string big = folder.write("big", small);
    std::filesystem::resize_file(big, KubeConfigCache::maximumFileSize + 1);
    std::string other = folder.write("other", contextFile("", "other", ""));

    EXPECT_EQ(*cache.config({big, other}), (KubeConfig{nullopt, {Context{"other", "other-cluster", nullopt}}}));
    EXPECT_EQ(*cache.config({big}), KubeConfig{});
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(big), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("128 MiB"), std::string::npos) << log.lines()[0];

    // Within the bound again it is read; past it once more, said once more.
    std::filesystem::resize_file(big, small.size());
    EXPECT_EQ(cache.config({big})->currentContext, "big");
    std::filesystem::resize_file(big, KubeConfigCache::maximumFileSize + 2);
    EXPECT_EQ(*cache.config({big}), KubeConfig{});
    EXPECT_EQ(*cache.config({big}), KubeConfig{});
    EXPECT_EQ(log.lines().size(), 2u);
}

// Reads the file through a new cache in a child process: the first reading may map at most
// `allowance` bytes more, the second (of the unchanged file) next to nothing. The child's exit
// says which step failed; a reading that needs more memory dies of it there.
std::string readInAChild(const std::string& path, size_t allowance, std::function<bool(const KubeConfig&)> check) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        try {
            KubeConfigCache cache;
            if (!allowOnly(allowance)) ::_exit(10);
            const std::shared_ptr<const KubeConfig> first = cache.config({path});
            if (!check(*first)) ::_exit(11);
            if (!allowOnly(size_t{1} << 20)) ::_exit(10);
            const std::shared_ptr<const KubeConfig> second = cache.config({path});
            ::_exit(second == first ? 0 : 12);
        } catch (...) {
            ::_exit(13);
        }
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return "no child";
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    switch (WEXITSTATUS(status)) {
    case 0: return "read";
    case 10: return "no memory limit";
    case 11: return "read wrongly";
    case 12: return "read again, not handed out as it was";
    case 13: return "threw (out of memory, most likely)";
    default: return "failed: " + std::to_string(WEXITSTATUS(status));
    }
}

TEST_F(KubeConfigCacheFiles, HostileFilesCostMemoryInProportionToTheirSize) {
    // One long line, non-ASCII here and there.
    std::string longLine = "current-context: ";
    while (longLine.size() < (size_t{16} << 20))
        longLine += "abcdefghijklmnopqrstuvwxyz0123456789 e\xCC\x81 a#x \"q\" 'q' :\xC3\xA9";
    const std::string longLinePath = folder.write("long-line", longLine);
    const size_t valueSize = longLine.size() - 17;
    longLine = std::string();

    // Many small contexts.
    const size_t contextCount = 200'000;
    std::string contexts = "contexts:\n";
    for (size_t i = 0; i < contextCount; ++i)
        contexts += "- name: c" + std::to_string(i) + "\n  context:\n    cluster: k" + std::to_string(i) + "\n";
    const std::string contextsPath = folder.write("contexts", contexts);
    contexts = std::string();

    // Zero bytes only: one line that is no key, from a file with nothing on disk.
    const std::string zerosPath = folder.write("zeros", "");
    std::filesystem::resize_file(zerosPath, size_t{32} << 20);

    struct Case {
        std::string path;
        size_t allowance;
        std::function<bool(const KubeConfig&)> check;
    };
    // The text, and the value that the long line holds; the records of small contexts take about
    // four times their lines.
    const size_t slack = size_t{32} << 20;
    const Case cases[] = {
        {longLinePath, 3 * std::filesystem::file_size(longLinePath) + slack,
         [&](const KubeConfig& config) { return config.currentContext && config.currentContext->size() == valueSize; }},
        {contextsPath, 6 * std::filesystem::file_size(contextsPath) + slack,
         [&](const KubeConfig& config) {
             return config.contexts.size() == contextCount &&
                    config.contexts.back() == Context{"c" + std::to_string(contextCount - 1),
                                                      "k" + std::to_string(contextCount - 1), nullopt};
         }},
        {zerosPath, 2 * std::filesystem::file_size(zerosPath) + slack,
         [](const KubeConfig& config) { return config == KubeConfig{}; }},
    };
    for (const auto& c : cases) EXPECT_EQ(readInAChild(c.path, c.allowance, c.check), "read") << c.path;
}

} // namespace
} // namespace ruvo
