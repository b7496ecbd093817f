#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "csv_export.h"
#include "durable_file.h"
#include "failing_file_ops.h"
#include "icc_builder.h"

using namespace rampolo;
using namespace rampolo::testing;
namespace fs = std::filesystem;

namespace {

VcgtTable linearTable() { return tableOf(linearVcgt()); }

std::size_t entriesIn(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(WriteExport, SymbolicLinkIsKeptAndItsTargetReplaced)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "data.csv", {'o', 'l', 'd'});
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows that tests do not have";
#endif
    fs::create_symlink("real/data.csv", dir / "link.csv");
    ASSERT_TRUE(writeExport(dir / "link.csv", VcgtTable{}));
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(readFile(dir / "real" / "data.csv").size(), 17318u);
}

struct WriteFailureCase {
    const char* name;
    FileOps ops;
    WriteError error;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailure, LeavesTheOldFileAndNoTemporary)
{
    TempDir dir;
    const fs::path target = dir / "keep.csv";
    writeFile(target, {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'});
    FailingFileOps::writesBeforeFailure = 2;
    FailingFileOps::failWith = ENOSPC;
    const WriteResult r = writeExport(target, linearTable(), ExportEncoding::Utf16le, GetParam().ops);
    EXPECT_EQ(r.error, GetParam().error);
    EXPECT_FALSE(r.reason.empty());
    EXPECT_EQ(readFile(target), (Bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Seams, WriteFailure,
    ::testing::Values(
        WriteFailureCase{"DiskFullAfterShortWrites", fileOpsWith(&FailingFileOps::shortWrites),
                         WriteError::CouldNotWrite},
        WriteFailureCase{"FlushFails", fileOpsWith(nullptr, &FailingFileOps::fsyncFails), WriteError::CouldNotWrite},
        WriteFailureCase{"RenameFails", fileOpsWith(nullptr, nullptr, &FailingFileOps::renameAcrossDevices),
                         WriteError::CouldNotReplace}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(WriteExport, CannotCreate)
{
    TempDir dir;
    fs::create_directory(dir / "folder.csv");
    EXPECT_EQ(writeExport(dir / "missing" / "out.csv", VcgtTable{}).error, WriteError::CouldNotCreate);
    EXPECT_EQ(writeExport(dir / "folder.csv", VcgtTable{}).error, WriteError::CouldNotCreate);
    EXPECT_TRUE(fs::is_directory(dir / "folder.csv"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.csv"));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
    // Where no file was, a rename that fails is a file not created, not one
    // not replaced: a name longer than the folder takes (the temporary file
    // beside it has a shorter one, so the rename is the step that fails),
    // and any other refusal.
    const WriteResult tooLong = writeExport(dir / (std::string(260, 'n') + ".csv"), VcgtTable{});
    EXPECT_EQ(tooLong.error, WriteError::CouldNotCreate);
#ifndef _WIN32
    EXPECT_EQ(tooLong.reason, "File name too long");
#endif
    const WriteResult renameRefused = writeExport(dir / "new.csv", linearTable(), ExportEncoding::Utf16le,
                                                  fileOpsWith(nullptr, nullptr, &FailingFileOps::renameAcrossDevices));
    EXPECT_EQ(renameRefused.error, WriteError::CouldNotCreate);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// What is at the path is not a file to replace: a read-only file, or a
// named pipe as a device would be (an export run as root over /dev/full
// once turned the device into a file). Each is left as it was, with no
// temporary beside it.
TEST(WriteExport, NeverReplacesWhatIsNotAWritableFile)
{
    TempDir dir;
    writeFile(dir / "locked.csv", {'o', 'l', 'd'});
    fs::permissions(dir / "locked.csv", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WriteResult r = writeExport(dir / "locked.csv", VcgtTable{});
    EXPECT_EQ(r.error, WriteError::CouldNotReplace);
    EXPECT_EQ(r.reason, "the file is read-only");
    EXPECT_EQ(readFile(dir / "locked.csv"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
    r = writeExport(dir / "pipe.csv", VcgtTable{});
    EXPECT_EQ(r.error, WriteError::CouldNotReplace);
    EXPECT_EQ(r.reason, "not a regular file");
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.csv"));
    EXPECT_EQ(entriesIn(dir.path()), 2u);
#endif
}

TEST(WriteExport, ReplacedFileKeepsItsPermissions)
{
    TempDir dir;
    writeFile(dir / "shared.csv", {'x'});
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no permission bits to keep";
#endif
    fs::permissions(dir / "shared.csv", fs::perms(0640));
    ASSERT_TRUE(writeExport(dir / "shared.csv", VcgtTable{}));
    EXPECT_EQ(fs::status(dir / "shared.csv").permissions() & fs::perms::all, fs::perms(0640));
}

// Another program holding the target open without delete sharing, as
// spreadsheets do with the file they show: Windows refuses the replacement.
TEST(WriteExport, TargetHeldOpenWithoutDeleteSharing)
{
#ifndef _WIN32
    GTEST_SKIP() << "POSIX has no share modes: a file held open is replaced as any other";
#else
    TempDir dir;
    const fs::path target = dir / "open in a spreadsheet.csv";
    writeFile(target, {'s', 'h', 'o', 'w', 'n'});
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const WriteResult r = writeExport(target, linearTable());
    CloseHandle(held);
    EXPECT_EQ(r.error, WriteError::CouldNotReplace);
    EXPECT_EQ(r.reason, "Permission denied"); // the C runtime's words for the sharing violation
    EXPECT_EQ(readFile(target), (Bytes{'s', 'h', 'o', 'w', 'n'}));
    EXPECT_EQ(entriesIn(dir.path()), 1u) << "the temporary file was left behind";
    // Once the other program lets go, the same export replaces it.
    ASSERT_TRUE(writeExport(target, linearTable()));
    EXPECT_EQ(readFile(target).size(), 29216u);
#endif
}

TEST(WriteFileDurably, AnyBytesWholeOrNotAtAll)
{
    TempDir dir;
    ASSERT_TRUE(writeFileDurably(dir / "image.png", std::string("\x89PNG\0\r\n", 7)));
    EXPECT_EQ(readFile(dir / "image.png"), (Bytes{0x89, 'P', 'N', 'G', 0, '\r', '\n'}));
    const WriteResult r = writeFileDurably(dir / "image.png", "new", fileOpsWith(&FailingFileOps::diskFull));
    EXPECT_EQ(r.error, WriteError::CouldNotWrite);
    EXPECT_EQ(r.reason, "No space left on device");
    EXPECT_EQ(readFile(dir / "image.png").size(), 7u);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

} // namespace
