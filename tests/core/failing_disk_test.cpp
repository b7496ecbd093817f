// Exports onto file systems that fail for real: a disk that fills part-way
// and a folder mounted read-only. Mounting needs root with the right to
// mount; elsewhere these tests skip and say so.
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include "csv_export.h"
#include "durable_batch.h"
#include "icc_builder.h"

using namespace rampolo;
using namespace rampolo::testing;
namespace fs = std::filesystem;

namespace {

// A mount that is undone when the object goes.
class Mount {
public:
    Mount(const char* source, const fs::path& target, const char* type, unsigned long flags, const char* data)
        : target_(target)
    {
        if (::mount(source, target.c_str(), type, flags, data) != 0)
            error_ = std::strerror(errno);
    }
    ~Mount()
    {
        if (error_.empty())
            ::umount2(target_.c_str(), MNT_DETACH);
    }
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    fs::path target_;
    std::string error_;
};

VcgtTable linearTable() { return tableOf(linearVcgt()); }

std::size_t entries(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(FailingDisk, DiskFullPartWayKeepsTheOldFile)
{
    TempDir dir;
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    // 20 KiB holds the old file but not the 29,216-byte export beside it.
    Mount tmpfs("tmpfs", disk, "tmpfs", 0, "size=20k");
    if (!tmpfs.ok())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << tmpfs.error() << "); needs root with CAP_SYS_ADMIN";
    const Bytes old(3000, 'o');
    writeFile(disk / "keep.csv", old);

    const WriteResult r = writeExport(disk / "keep.csv", linearTable());
    EXPECT_EQ(r.error, WriteError::CouldNotWrite);
    EXPECT_EQ(r.reason, std::strerror(ENOSPC));
    EXPECT_EQ(readFile(disk / "keep.csv"), old);
    EXPECT_EQ(entries(disk), 1u);

    // The batch path fails the same way, file by file.
    DurableBatch batch;
    EXPECT_EQ(batch.add(disk / "keep.csv", exportBytes(linearTable()), 0).error, WriteError::CouldNotWrite);
    EXPECT_TRUE(batch.finish().empty());
    EXPECT_EQ(readFile(disk / "keep.csv"), old);
    EXPECT_EQ(entries(disk), 1u);
}

TEST(FailingDisk, ReadOnlyFolderBindsRootToo)
{
    TempDir dir;
    const fs::path source = dir / "source", view = dir / "view";
    fs::create_directory(source);
    fs::create_directory(view);
    writeFile(source / "keep.csv", {'o', 'l', 'd'});
    Mount bind(source.c_str(), view, nullptr, MS_BIND, nullptr);
    if (!bind.ok())
        GTEST_SKIP() << "cannot bind-mount here (" << bind.error() << "); needs root with CAP_SYS_ADMIN";
    Mount readOnly(nullptr, view, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    if (!readOnly.ok())
        GTEST_SKIP() << "cannot remount read-only here (" << readOnly.error() << ")";

    for (const char* name : {"keep.csv", "new.csv"}) {
        const WriteResult r = writeExport(view / name, linearTable());
        EXPECT_EQ(r.error, WriteError::CouldNotCreate) << name;
        EXPECT_EQ(r.reason, std::strerror(EROFS));
    }
    EXPECT_EQ(readFile(source / "keep.csv"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(entries(source), 1u);
}

} // namespace
