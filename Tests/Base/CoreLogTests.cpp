/*
 * Tests where CoreLog sends each line: to the installed handler if there is one, otherwise to
 * standard error. A helper points standard error at a file so the output can be read back. A
 * handler that throws makes its line fall back to standard error, and control characters in a line
 * are escaped.
 */
#include "Base/CoreLog.h"
#include "Base/UniqueFd.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruvo {
namespace {

// Standard error goes to a file while it exists.
class StandardErrorToFile {
public:
    // Duplicates the current standard error first so the destructor can put it back; the file is
    // created or truncated with owner-only permissions.
    explicit StandardErrorToFile(const std::string& path)
        : saved_(::dup(STDERR_FILENO)), file_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
        // Flushes the C stream before swapping descriptors so that text buffered earlier goes to
        // the old target, not into the file.
        std::fflush(stderr);
        ::dup2(file_.get(), STDERR_FILENO);
    }
    ~StandardErrorToFile() {
        std::fflush(stderr);
        ::dup2(saved_.get(), STDERR_FILENO);
    }

private:
    UniqueFd saved_;
    UniqueFd file_;
};

TEST(CoreLog, GoesToTheHandlerElseToStandardErrorAsOneLine) {
    std::vector<std::string> lines;
    CoreLog::Handler previous = CoreLog::setHandler([&](std::string_view line) { lines.emplace_back(line); });
    CoreLog::warning("first");
    EXPECT_EQ(lines, std::vector<std::string>{"first"});

    // A handler that throws loses no line and lets nothing out.
    CoreLog::setHandler([](std::string_view) { throw std::runtime_error("no"); });
    testing::TemporaryFolder folder;
    const std::string path = folder / "stderr";
    {
        StandardErrorToFile redirected(path);
        CoreLog::warning("thrown away");
        CoreLog::setHandler(nullptr);
        CoreLog::warning("a\nforged line\x7F");
    }
    // Restored before the checks because the test handler holds a reference to the local vector.
    // The expected file shows the newline as \x0a and the DEL as \x7f, with one newline ending
    // each line.
    CoreLog::setHandler(previous);
    EXPECT_EQ(testing::readFile(path), "thrown away\na\\x0aforged line\\x7f\n");
    // Only "first" was kept: the throwing handler stored nothing, and its line went to the file
    // instead.
    EXPECT_EQ(lines.size(), 1u);
}

} // namespace
} // namespace ruvo
