/*
 * Exercises a batch that takes files through `add` and has them in place by the end of `finish`,
 * which returns failures as pairs of the caller's number and the write result. Injected file
 * operations make the sync or a rename fail; the tests then check target contents and count folder
 * entries, so a temporary file left behind shows up.
 */
#include <gtest/gtest.h>

#include "durable_batch.h"
#include "failing_file_ops.h"
#include "icc_builder.h"

using namespace rampolo;
using namespace rampolo::testing;
namespace fs = std::filesystem;

namespace {

std::size_t entriesIn(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(DurableBatch, CommitsEveryFileInChunks)
{
    TempDir dir;
    DurableBatch batch(systemFileOps(), 3);
    // 7 is no multiple of the 3 given to the batch, so f6.csv is left over after two groups of
    // three.
    for (std::size_t k = 0; k < 7; ++k) {
        const std::string digit(1, static_cast<char>('0' + k));
        ASSERT_TRUE(
            batch.add(dir / std::string("f").append(digit).append(".csv"), std::string("data").append(digit), k));
    }
    EXPECT_TRUE(batch.finish().empty());
    EXPECT_EQ(entriesIn(dir.path()), 7u);
    EXPECT_EQ(readFile(dir / "f6.csv"), (Bytes{'d', 'a', 't', 'a', '6'}));
}

TEST(DurableBatch, FailedFlushOrReplaceKeepsOldFilesAndLeavesNoTemporary)
{
    TempDir dir;
    writeFile(dir / "first.csv", {'o', 'l', 'd'});
    writeFile(dir / "second.csv", {'o', 'l', 'd'});
#ifndef _WIN32 // Windows has no file-system sync: each file is flushed as it is written
    {
        const FileOps ops = fileOpsWith(nullptr, nullptr, nullptr, &FailingFileOps::syncFails);
        DurableBatch batch(ops);
        batch.add(dir / "first.csv", "new", 0);
        batch.add(dir / "second.csv", "new", 1);
        const auto failures = batch.finish();
        // One failing sync counts against both files, so neither old file is replaced.
        ASSERT_EQ(failures.size(), 2u);
        EXPECT_EQ(failures[0].second.error, WriteError::CouldNotWrite);
    }
#endif
    EXPECT_EQ(readFile(dir / "first.csv"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(entriesIn(dir.path()), 2u);
    {
        const FileOps ops = fileOpsWith(nullptr, nullptr, &FailingFileOps::renameSecondBusy);
        DurableBatch batch(ops);
        batch.add(dir / "first.csv", "new", 0);
        batch.add(dir / "second.csv", "new", 1);
        const auto failures = batch.finish();
        ASSERT_EQ(failures.size(), 1u);
        // The number passed to `add` identifies the file, here second.csv. A batch is not
        // all-or-nothing: first.csv stays replaced.
        EXPECT_EQ(failures[0].first, 1u);
        EXPECT_EQ(failures[0].second.error, WriteError::CouldNotReplace);
    }
    EXPECT_EQ(readFile(dir / "first.csv"), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(readFile(dir / "second.csv"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(entriesIn(dir.path()), 2u);
}

TEST(DurableBatch, UnfinishedBatchLeavesNothing)
{
    TempDir dir;
    {
        DurableBatch batch;
        batch.add(dir / "a.csv", "x", 0);
    }
    // The batch left its scope without `finish`, so neither a.csv nor a temporary file may exist.
    EXPECT_EQ(entriesIn(dir.path()), 0u);
}

} // namespace
