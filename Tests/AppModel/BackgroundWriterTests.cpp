// A store write that fails goes out later by itself, with the newest data, and is said once.
#include "AppModel/BackgroundWriter.h"
#include "Support/Eventually.h"
#include "Support/Files.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <vector>

namespace ruvo::testing {
namespace {

constexpr const char* writerLogCategory = "com.kesp.ruvo.model";

class BackgroundWriterRetryTest : public ::testing::Test {
protected:
    std::string storePath() const { return folder / "data/Ruvo/data.json"; }
    // A file stands where the store's folder must be made: every write fails for real until it is gone.
    void blockWrites() { folder.write("data/Ruvo", "in the way"); }
    void unblockWrites() { std::filesystem::remove(folder / "data/Ruvo"); }

    // Hands the store's writes to the writer, counting every attempt of each.
    Store::WriteExecutor countingExecutor(std::shared_ptr<BackgroundWriter> writer) {
        return [this, writer](std::function<void()> write) {
            size_t index;
            {
                std::lock_guard lock(mutex_);
                index = attempts_.size();
                attempts_.push_back(0);
            }
            writer->post([this, index, write = std::move(write)] {
                {
                    std::lock_guard lock(mutex_);
                    ++attempts_[index];
                }
                write();
            });
        };
    }
    int attemptsOf(size_t index) {
        std::lock_guard lock(mutex_);
        return index < attempts_.size() ? attempts_[index] : 0;
    }

    std::optional<StoredData> saved() const {
        auto decoded = Store::decode(readFile(storePath()));
        return decoded ? std::optional(*decoded) : std::nullopt;
    }

    TemporaryFolder folder{"ruvo-writer"};
    LogCapture log;

private:
    std::mutex mutex_;
    std::vector<int> attempts_;
};

TEST_F(BackgroundWriterRetryTest, AFailedWriteIsTriedAgainWithTheNewestDataUntilItGoesOut) {
    blockWrites();
    auto writer = std::make_shared<BackgroundWriter>(std::chrono::milliseconds(5));
    Store store(storePath(), countingExecutor(writer));

    store.update([](StoredData& data) { data.dismissedSuggestions = {"first"}; });
    ASSERT_TRUE(eventually([&] { return attemptsOf(0) >= 3; })) << "the failed write is tried again";
    store.update([](StoredData& data) { data.dismissedSuggestions.insert("second"); });
    ASSERT_TRUE(eventually([&] { return attemptsOf(1) >= 3; })) << "the newer write is tried again";
    const int olderAttempts = attemptsOf(0);

    // No further change: the space comes back and the writer finds it.
    unblockWrites();
    ASSERT_TRUE(eventually([&] { return saved() == store.data(); })) << readFile(storePath());
    writer->waitUntilIdle();
    EXPECT_EQ(attemptsOf(0), olderAttempts) << "the older document is never written after the newer one";
    EXPECT_EQ(std::filesystem::status(storePath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Once each, however many attempts failed in between.
    EXPECT_EQ(log.countContaining(writerLogCategory, "background write failed"), 1);
    EXPECT_EQ(log.countContaining(writerLogCategory, {"background write failed", folder / "data/Ruvo"}), 1);
    EXPECT_EQ(log.count(writerLogCategory, "background write succeeded again"), 1);
}

TEST_F(BackgroundWriterRetryTest, AWriteStillFailedWhenTheWriterGoesIsTriedOnceMore) {
    blockWrites();
    {
        // Far longer than the test: only the end of the writer tries the write again.
        auto writer = std::make_shared<BackgroundWriter>(std::chrono::hours(1));
        Store store(storePath(), BackgroundWriter::executor(writer));
        store.update([](StoredData& data) { data.dismissedSuggestions = {"kept"}; });
        writer->waitUntilIdle();
        ASSERT_EQ(log.countContaining(writerLogCategory, "background write failed"), 1);
        unblockWrites();
        // The store goes first, then the writer with it.
    }
    auto written = saved();
    ASSERT_TRUE(written) << readFile(storePath());
    EXPECT_EQ(written->dismissedSuggestions, std::set<std::string>{"kept"});
    EXPECT_EQ(log.count(writerLogCategory, "background write succeeded again"), 1);
}

} // namespace
} // namespace ruvo::testing
