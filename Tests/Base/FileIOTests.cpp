/*
 * Exercises file reading and writing: atomic writes through a temporary that is renamed into
 * place, reads that refuse anything but regular files and can refuse links, and reads bounded by a
 * byte limit. It also covers the PATH search for executables and recognition of the atomic write's
 * temporary names. Each test works inside its own TemporaryFolder, and the PATH test changes the
 * environment only through ScopedEnvironment.
 */
#include "Base/FileIO.h"
#include "Base/UniqueFd.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo {
namespace {

namespace fs = std::filesystem;

TEST(FileIO, AtomicWriteKeepsTheModeAndLeavesNoTemporary) {
    testing::TemporaryFolder temporary;
    fs::path folder = temporary.path();
    // makeDirectories creates the nested a/b; writeFileAtomically itself does not create missing
    // parents, as the later missing/file case shows.
    ASSERT_TRUE(makeDirectories((folder / "a/b").string()));
    std::string path = (folder / "a/b/file.json").string();
    ASSERT_TRUE(writeFileAtomically(path, "one", 0600));
    // The second write replaces the first, and afterwards the folder holds only file.json, so no
    // temporary outlives a successful write.
    ASSERT_TRUE(writeFileAtomically(path, "two", 0600));
    EXPECT_EQ(readWholeFile(path), "two");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "a/b"), {}), 1);
    EXPECT_FALSE(writeFileAtomically((folder / "missing/file").string(), "x"));
    EXPECT_FALSE(readWholeFile((folder / "missing/file").string()));
    // Neither a pipe nor a folder is read, and neither blocks.
    std::string pipe = (folder / "a/pipe").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A pipe with no writer would block an ordinary open for reading, yet readWholeFile returns
    // nullopt at once.
    EXPECT_FALSE(readWholeFile(pipe));
    EXPECT_FALSE(readWholeFile((folder / "a").string()));
}

TEST(FileIO, ReadsRegularFilesAndNamesWhyNot) {
    testing::TemporaryFolder temporary;
    // The content holds a NUL byte, so each read below must keep all three bytes rather than stop
    // at the terminator.
    std::string file = temporary.write("a/file", std::string("x\0y", 3));
    std::string link = temporary / "a/link";
    fs::create_symlink(file, link);
    std::string pipe = temporary / "a/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        std::string path;
        LinkPolicy links;
        // Either the expected content or the errno that readRegularFile reports.
        std::expected<std::string, int> result;
    };
    const Case cases[] = {
        {file, LinkPolicy::follow, std::string("x\0y", 3)},
        {link, LinkPolicy::follow, std::string("x\0y", 3)},
        {link, LinkPolicy::refuse, std::unexpected(ELOOP)},
        {temporary / "a/missing", LinkPolicy::follow, std::unexpected(ENOENT)},
        {temporary / "a", LinkPolicy::follow, std::unexpected(EINVAL)},
        // A pipe with no writer is refused at once instead of blocking the reader.
        {pipe, LinkPolicy::follow, std::unexpected(EINVAL)},
    };
    for (const Case& c : cases) EXPECT_EQ(readRegularFile(c.path, c.links), c.result) << c.path;

    UniqueFd folder(::open((temporary / "a").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // With a folder descriptor as the third argument, the relative name is opened inside that
    // folder.
    EXPECT_EQ(readRegularFile("file", LinkPolicy::refuse, folder.get()), std::string("x\0y", 3));
    EXPECT_EQ(readWholeFile(file), std::string("x\0y", 3));
    EXPECT_EQ(readWholeFile(pipe), std::nullopt);
}

TEST(FileIO, ABoundedReadRefusesALargerFileWithoutReadingIt) {
    testing::TemporaryFolder temporary;
    std::string exact = temporary.write("exact", "12345");
    std::string longer = temporary.write("longer", "123456");
    std::string empty = temporary.write("empty", "");
    // A gigabyte that takes no room on the disk.
    std::string sparse = temporary.write("sparse", "x");
    // The file grows to one gibibyte (1 << 30 bytes) of holes; the read must refuse it by its size
    // instead of loading it into memory.
    fs::resize_file(sparse, uint64_t{1} << 30);
    std::string pipe = temporary / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        std::string path;
        size_t limit;
        std::expected<std::string, int> result;
    };
    // The limit is inclusive: "12345" passes with a limit of 5, while six bytes fail with EFBIG. A
    // limit of 0 admits only an empty file, and SIZE_MAX admits any size.
    const Case cases[] = {
        {exact, 5, "12345"},
        {longer, 5, std::unexpected(EFBIG)},
        {empty, 0, ""},
        {exact, 0, std::unexpected(EFBIG)},
        {exact, SIZE_MAX, "12345"},
        {sparse, 1 << 20, std::unexpected(EFBIG)},
        // Files of /proc report no size: the limit is found by reading.
        {"/proc/self/status", 16, std::unexpected(EFBIG)},
        {temporary / "missing", 5, std::unexpected(ENOENT)},
        {pipe, 5, std::unexpected(EINVAL)},
    };
    for (const Case& c : cases) EXPECT_EQ(readRegularFileUpTo(c.path, c.limit), c.result) << c.path << " " << c.limit;
    // With a 1 MiB limit the same status file is read in full, so the EFBIG above came from its
    // length and not from /proc.
    EXPECT_TRUE(readRegularFileUpTo("/proc/self/status", 1 << 20).has_value());
}

TEST(FileIO, ReadsAtMostTheLimitAndOneByteMore) {
    testing::TemporaryFolder temporary;
    struct Case {
        size_t size;
        size_t limit;
        std::expected<std::string, int> result;
    };
    // readAtMost works on an open descriptor: 10 bytes with a limit of 10 are returned, while 11
    // give EFBIG.
    const Case cases[] = {
        {0, 0, std::string()},
        {0, 10, std::string()},
        {1, 0, std::unexpected(EFBIG)},
        {10, 10, std::string(10, 'x')},
        {11, 10, std::unexpected(EFBIG)},
        {200000, 200000, std::string(200000, 'x')},
        {200001, 200000, std::unexpected(EFBIG)},
    };
    for (const Case& c : cases) {
        // temporary.write rewrites the same file on each round, and each fresh descriptor starts
        // at offset 0.
        UniqueFd fd(::open(temporary.write("file", std::string(c.size, 'x')).c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(readAtMost(fd.get(), c.limit), c.result) << c.size << " " << c.limit;
    }

    // A sparse file of a gibibyte is refused without being read.
    std::string huge = temporary / "huge";
    UniqueFd hugeFd(::open(huge.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::ftruncate(hugeFd.get(), off_t{1} << 30), 0);
    EXPECT_EQ(readAtMost(hugeFd.get(), 1 << 20), std::unexpected(EFBIG));
    // The offset shows how far the read went: the 1048576-byte limit plus one byte, 1048577, which
    // is enough to prove more exists and no further.
    EXPECT_EQ(::lseek(hugeFd.get(), 0, SEEK_CUR), (1 << 20) + 1);

    // A pipe whose writer stays open would never end: the bound ends the read, one byte past the limit.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
    const std::string written(5000, 'y');
    ASSERT_EQ(::write(writeEnd.get(), written.data(), written.size()), static_cast<ssize_t>(written.size()));
    // Of the 5000 bytes, 1001 are consumed: the limit of 1000 plus the one byte that shows the
    // limit is exceeded.
    EXPECT_EQ(readAtMost(readEnd.get(), 1000), std::unexpected(EFBIG));
    writeEnd.reset();
    // With the writer closed the pipe ends, and the next read returns the 5000 - 1001 = 3999 bytes
    // left.
    EXPECT_EQ(readAtMost(readEnd.get(), 10000), std::string(5000 - 1001, 'y'));
}

TEST(FileIO, AtomicWriteStagesWhereToldAndReturnsTheError) {
    testing::TemporaryFolder temporary;
    std::string staging = temporary.makeFolder("staging");
    std::string target = temporary / "target/data.json";
    ASSERT_TRUE(makeDirectories(temporary / "target"));
    // The braces give the mode and a staging folder where the temporary is made before being
    // renamed onto the target.
    ASSERT_TRUE(writeFileAtomically(target, "one", {0640, staging}));
    EXPECT_EQ(readWholeFile(target), "one");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The staging folder is empty again after success, so the temporary was moved rather than left
    // behind.
    EXPECT_TRUE(fs::is_empty(staging));

    // A missing staging folder returns its errno, ENOENT, and the earlier content stays in place.
    EXPECT_EQ(writeFileAtomically(target, "two", {0600, temporary / "missing"}), std::unexpected(ENOENT));
    EXPECT_EQ(readWholeFile(target), "one");

    // A rename that fails (over a folder that holds something) leaves the target and no temporary.
    temporary.write("target/folder/inside", "x");
    // The target names a folder that is not empty, so the rename fails; staging ends up empty and
    // the folder's content is untouched.
    EXPECT_FALSE(writeFileAtomically(temporary / "target/folder", "three", {0600, staging}));
    EXPECT_TRUE(fs::is_empty(staging));
    EXPECT_EQ(readWholeFile(temporary / "target/folder/inside"), "x");
}

TEST(FileIO, OnlyExecutablesInAbsoluteFoldersOfThePathAreFound) {
    testing::TemporaryFolder temporary;
    const std::string plain = temporary.makeFolder("plain");
    const std::string tools = temporary.makeFolder("tools");
    ::chmod(temporary.write("plain/tool", "#!/bin/sh\n").c_str(), 0644);
    ::chmod(temporary.write("tools/tool", "#!/bin/sh\n").c_str(), 0755);
    temporary.makeFolder("folders/tool");
    ::chmod((temporary / "folders/tool").c_str(), 0755);

    // Each PATH value is paired with the program it must find. The non-executable plain/tool is
    // passed over for the executable one later in the list, and a folder named tool is skipped.
    // Empty and relative entries are ignored, so "::relative/tools:" + plain finds nothing.
    const std::pair<std::string, std::optional<std::string>> paths[] = {
        {plain + ":" + tools, tools + "/tool"},
        {temporary / "folders" + ":" + tools, tools + "/tool"}, // a folder is no program
        {"::relative/tools:" + plain, std::nullopt},
        {"", std::nullopt},
    };
    testing::ScopedEnvironment environment;
    for (const auto& [path, found] : paths) {
        environment.set("PATH", path);
        EXPECT_EQ(findOnPath("tool"), found) << path;
    }
    // A name containing a slash is not searched for on PATH, and neither is an empty name.
    EXPECT_EQ(findOnPath("tools/tool"), std::nullopt);
    EXPECT_EQ(findOnPath(""), std::nullopt);
    EXPECT_TRUE(isExecutableFile(tools + "/tool"));
    EXPECT_FALSE(isExecutableFile(plain + "/tool"));
    EXPECT_FALSE(isExecutableFile(temporary / "folders/tool"));
}

TEST(FileIO, TemporaryFilesAreRecognisable) {
    testing::TemporaryFolder temporary;
    std::string staging = temporary.makeFolder("staging");
    std::string made = staging + "/" + std::string(temporaryFilePrefix) + "XXXXXX";
    // mkstemp replaces XXXXXX with six characters, which gives a name with the shape
    // isAtomicWriteTemporary must accept.
    UniqueFd fd(::mkstemp(made.data()));
    ASSERT_TRUE(fd);
    EXPECT_TRUE(isAtomicWriteTemporary(fs::path(made).filename().string()));
    // Refused: the prefix alone, seven characters after it, and a name that does not start with
    // the prefix.
    for (const char* name : {"data.json", ".ruvo-write-", ".ruvo-write-abcdefg", "x.ruvo-write-abcdef"})
        EXPECT_FALSE(isAtomicWriteTemporary(name)) << name;
}

} // namespace
} // namespace ruvo
