#include <cerrno>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "csv_export.h"
#include "icc_builder.h"

using namespace rampolo;
using namespace rampolo::testing;
namespace fs = std::filesystem;

namespace {

VcgtTable linearTable() { return tableOf(linearVcgt()); }

// Back from the file's bytes to text; fails the test on a non-ASCII unit.
std::string asText(const std::string& bytes)
{
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i + 1], '\0');
        text += bytes[i];
    }
    return text;
}

std::vector<std::string> records(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::size_t entriesIn(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(ExportFile, NeverLoadedTable)
{
    const std::string bytes = exportBytes(VcgtTable{});
    EXPECT_EQ(bytes.size(), 17318u);
    const auto lines = records(asText(bytes));
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0], kExportHeader);
    EXPECT_EQ(lines[1], "0,0x0,0,---,0x0,0,---,0x0,0,---");
    EXPECT_EQ(lines[256], "255,0x0,0,---,0x0,0,---,0x0,0,---");
}

TEST(ExportFile, LinearTableBytes)
{
    const std::string bytes = exportBytes(linearTable());
    EXPECT_EQ(bytes.size(), 29216u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("I\0", 2)); // no byte-order mark
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    const std::string text = asText(bytes);
    EXPECT_EQ(text.back(), '-'); // the last gamma text ends the file, no line break
    const auto lines = records(text);
    EXPECT_EQ(lines[2], "1,0x101,257,2.20,0x101,257,2.20,0x101,257,2.20");
    EXPECT_EQ(lines[256], "255,0xFFFF,65535,---,0xFFFF,65535,---,0xFFFF,65535,---");
}

TEST(ExportFile, RoundTripsEveryField)
{
    VcgtTable t;
    for (std::size_t k = 0; k < t.buffer().size(); ++k)
        t.buffer()[k] = static_cast<std::uint8_t>(k * 37 + 11);
    t.decode();
    t.evaluate();
    const auto lines = records(exportText(t));
    ASSERT_EQ(lines.size(), 257u);
    for (int i = 0; i < 256; ++i) {
        std::istringstream in(lines[1 + i]);
        std::vector<std::string> f;
        for (std::string field; std::getline(in, field, ',');)
            f.push_back(field);
        ASSERT_EQ(f.size(), 10u);
        EXPECT_EQ(std::stoi(f[0]), i);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(std::stoul(f[1 + 3 * c], nullptr, 16), t.value(c, i));
            EXPECT_EQ(std::stoul(f[2 + 3 * c]), t.value(c, i));
            EXPECT_EQ(f[3 + 3 * c], VcgtTable::gammaText(t.gamma(c, i)));
        }
    }
}

TEST(WriteExport, WritesAndReplacesWithIdenticalBytes)
{
    TempDir dir;
    const fs::path target = dir / "out.csv";
    ASSERT_TRUE(writeExport(target, linearTable()));
    const Bytes first = readFile(target);
    ASSERT_TRUE(writeExport(target, linearTable()));
    EXPECT_EQ(readFile(target), first);
    EXPECT_EQ(first.size(), 29216u);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(WriteExport, SymbolicLinkIsKeptAndItsTargetReplaced)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "data.csv", {'o', 'l', 'd'});
    fs::create_symlink("real/data.csv", dir / "link.csv");
    ASSERT_TRUE(writeExport(dir / "link.csv", VcgtTable{}));
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(readFile(dir / "real" / "data.csv").size(), 17318u);
}

struct Failing {
    static inline int writesBeforeFailure = 0;
    static inline int failWith = EIO;
    static ssize_t write(int fd, const void* data, std::size_t size)
    {
        if (writesBeforeFailure-- <= 0) {
            errno = failWith;
            return -1;
        }
        // A short write: half of what was asked.
        return ::write(fd, data, size > 1 ? size / 2 : size);
    }
    static int fsyncFails(int) { return errno = EIO, -1; }
    static int renameFails(const char*, const char*) { return errno = EXDEV, -1; }
};

struct WriteFailureCase {
    const char* name;
    FileOps ops;
    ExportError error;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailure, LeavesTheOldFileAndNoTemporary)
{
    TempDir dir;
    const fs::path target = dir / "keep.csv";
    writeFile(target, {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'});
    Failing::writesBeforeFailure = 2;
    Failing::failWith = ENOSPC;
    const ExportResult r = writeExport(target, linearTable(), GetParam().ops);
    EXPECT_EQ(r.error, GetParam().error);
    EXPECT_FALSE(r.reason.empty());
    EXPECT_EQ(readFile(target), (Bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Seams, WriteFailure,
    ::testing::Values(
        WriteFailureCase{"DiskFullAfterShortWrites", {&Failing::write, &::fsync, &::rename}, ExportError::CouldNotWrite},
        WriteFailureCase{"FlushFails", {systemFileOps().write, &Failing::fsyncFails, &::rename},
                         ExportError::CouldNotWrite},
        WriteFailureCase{"RenameFails", {systemFileOps().write, &::fsync, &Failing::renameFails},
                         ExportError::CouldNotReplace}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(WriteExport, CannotCreate)
{
    TempDir dir;
    fs::create_directory(dir / "folder.csv");
    EXPECT_EQ(writeExport(dir / "missing" / "out.csv", VcgtTable{}).error, ExportError::CouldNotCreate);
    EXPECT_EQ(writeExport(dir / "folder.csv", VcgtTable{}).error, ExportError::CouldNotCreate);
    EXPECT_TRUE(fs::is_directory(dir / "folder.csv"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.csv"));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(WriteExport, ReplacedFileKeepsItsPermissions)
{
    TempDir dir;
    writeFile(dir / "shared.csv", {'x'});
    fs::permissions(dir / "shared.csv", fs::perms(0640));
    ASSERT_TRUE(writeExport(dir / "shared.csv", VcgtTable{}));
    EXPECT_EQ(fs::status(dir / "shared.csv").permissions() & fs::perms::all, fs::perms(0640));
}

TEST(ExportNames, SuggestedName)
{
    EXPECT_EQ(suggestedExportName(""), "VCGT_values_");
    EXPECT_EQ(suggestedExportName("Display 1"), "VCGT_values_Display 1");
}

TEST(ExportNames, Folder)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/home/ann/out/t.csv", "/home/ann/out"},
        {"/t.csv", "/"},
        {"t.csv", "/home/ann/Documents"},
        {"/a b/ü/x.y.csv", "/a b/ü"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportFolder(c.path, "/home/ann/Documents"), c.folder) << c.path;
}

} // namespace

namespace {

int syncFails(int) { return errno = EIO, -1; }
int renameBusy(const char* from, const char* to)
{
    if (std::string(to).find("second") != std::string::npos)
        return errno = EBUSY, -1;
    return ::rename(from, to);
}

TEST(ExportBatch, CommitsEveryFileInChunks)
{
    TempDir dir;
    ExportBatch batch(systemFileOps(), 3);
    for (std::size_t k = 0; k < 7; ++k) {
        const std::string digit(1, static_cast<char>('0' + k));
        ASSERT_TRUE(batch.add(dir / std::string("f").append(digit).append(".csv"), std::string("data").append(digit), k));
    }
    EXPECT_TRUE(batch.finish().empty());
    EXPECT_EQ(entriesIn(dir.path()), 7u);
    EXPECT_EQ(readFile(dir / "f6.csv"), (Bytes{'d', 'a', 't', 'a', '6'}));
}

TEST(ExportBatch, FailedFlushOrReplaceKeepsOldFilesAndLeavesNoTemporary)
{
    TempDir dir;
    writeFile(dir / "first.csv", {'o', 'l', 'd'});
    writeFile(dir / "second.csv", {'o', 'l', 'd'});
    {
        FileOps ops = systemFileOps();
        ops.syncFileSystem = &syncFails;
        ExportBatch batch(ops);
        batch.add(dir / "first.csv", "new", 0);
        batch.add(dir / "second.csv", "new", 1);
        const auto failures = batch.finish();
        ASSERT_EQ(failures.size(), 2u);
        EXPECT_EQ(failures[0].second.error, ExportError::CouldNotWrite);
    }
    EXPECT_EQ(readFile(dir / "first.csv"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(entriesIn(dir.path()), 2u);
    {
        FileOps ops = systemFileOps();
        ops.rename = &renameBusy;
        ExportBatch batch(ops);
        batch.add(dir / "first.csv", "new", 0);
        batch.add(dir / "second.csv", "new", 1);
        const auto failures = batch.finish();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].first, 1u);
        EXPECT_EQ(failures[0].second.error, ExportError::CouldNotReplace);
    }
    EXPECT_EQ(readFile(dir / "first.csv"), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(readFile(dir / "second.csv"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(entriesIn(dir.path()), 2u);
}

TEST(ExportBatch, UnfinishedBatchLeavesNothing)
{
    TempDir dir;
    {
        ExportBatch batch;
        batch.add(dir / "a.csv", "x", 0);
    }
    EXPECT_EQ(entriesIn(dir.path()), 0u);
}

} // namespace
