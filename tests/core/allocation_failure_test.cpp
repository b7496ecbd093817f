// Memory that runs out while a file is read or written: every allocation is
// made to fail in turn, and each must end as an outcome with its reason,
// never as an exception out of the core, and never with a file replaced by
// less than its whole new text.
//
// The program's operator new and its malloc, calloc and realloc are these
// (LittleCMS calls the latter); they hand over to glibc's own unless armed.
// Reading fails only the program's own allocations (operator new): the
// CGATS reader of LittleCMS 2.14 dereferences a null pointer when its own
// malloc fails, which no caller can mend. Its writer is failed through
// malloc as well.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <gtest/gtest.h>
#include <string>

#include "cal_file.h"
#include "csv_export.h"
#include "icc_builder.h"
#include "profile_loading.h"

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
extern "C" void __libc_free(void* p);

namespace {

bool armed = false;
bool mallocToo = false;         // malloc, calloc and realloc fail too, not only operator new
long untilFailure = 0;          // allocations left before the one that fails
std::size_t largestAllowed = 0; // when set, any larger allocation fails
bool failed = false;

bool shouldFail(std::size_t size)
{
    if (!armed)
        return false;
    if (largestAllowed && size > largestAllowed)
        return failed = true;
    if (untilFailure-- == 0)
        return failed = true;
    return false;
}

} // namespace

extern "C" void* malloc(std::size_t size)
{
    if (mallocToo && shouldFail(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    if (mallocToo && shouldFail(count * size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size)
{
    if (mallocToo && shouldFail(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, size);
}

void* operator new(std::size_t size)
{
    if (shouldFail(size))
        throw std::bad_alloc();
    if (void* p = __libc_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }

using namespace rampolo;
using namespace rampolo::testing;

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Runs `step` with the n-th allocation failing, for n = 0, 1, ... until a run
// makes no allocation fail; `check` looks at each run's result unarmed.
template <typename Step, typename Check>
void failEachAllocation(bool inMalloc, Step step, Check check)
{
    mallocToo = inMalloc;
    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        failed = false;
        untilFailure = n;
        armed = true;
        auto result = step();
        armed = false;
        mallocToo = false;
        check(result, failed);
        mallocToo = inMalloc;
        if (!failed || ::testing::Test::HasFatalFailure())
            return;
    }
}

const VcgtTable kTable =
    tableOf(standardVcgt([](int c, int i) { return static_cast<std::uint32_t>(i * 250 + c * 3); }));

TEST(AllocationFailure, LoadingEndsInAnOutcome)
{
    const std::string calText = calibrationText(kTable, "memory");
    const Bytes profile = profileWithVcgt(standardVcgt([](int, int i) { return static_cast<std::uint32_t>(i * 257); }));
    failEachAllocation(
        false,
        [&] {
            VcgtTable table = kTable;
            return std::pair(loadCalibrationFromMemory(bytesOf(calText), table), table);
        },
        [&](const auto& result, bool didFail) {
            if (!result.first) {
                EXPECT_TRUE(didFail) << result.first.reason;
                EXPECT_TRUE(result.second == kTable);
            }
        });
    failEachAllocation(
        false,
        [&] {
            ExpectedCalibration expected;
            return loadExpectedCalibration(std::span<const std::uint8_t>(profile), expected);
        },
        [](const LoadResult& result, bool didFail) { EXPECT_TRUE(result || didFail) << result.reason; });
}

TEST(AllocationFailure, ExportLeavesTheOldFileOrWritesTheWholeNewOne)
{
    TempDir dir;
    const std::string old = "the file that was there";
    for (const bool calibration : {true, false}) {
        SCOPED_TRACE(calibration ? ".cal" : "CSV");
        const auto target = dir / (calibration ? "out.cal" : "out.csv");
        const std::string whole = calibration ? "" : exportBytes(kTable);
        failEachAllocation(
            true,
            [&] {
                armed = false;
                writeFile(target, Bytes(old.begin(), old.end()));
                armed = true;
                return calibration ? writeCalibrationFile(target, kTable, "memory") : writeExport(target, kTable);
            },
            [&](const WriteResult& result, bool) {
                const Bytes now = readFile(target);
                const std::string text(now.begin(), now.end());
                if (!result) {
                    EXPECT_EQ(text, old) << result.reason;
                } else if (calibration) {
                    VcgtTable back;
                    const LoadResult r = loadCalibrationFromMemory(bytesOf(text), back);
                    EXPECT_TRUE(r) << r.reason;
                    EXPECT_TRUE(back == kTable);
                } else {
                    EXPECT_EQ(text, whole);
                }
            });
    }
}

// A declared count sizes nothing: no allocation above 1 MiB reading a
// file of one row that declares ten million ("1e7", which LittleCMS's reader
// takes as 1, so it holds the row; the first reading of this file reserved
// 316 MB).
TEST(AllocationFailure, DeclaredRowCountReservesNothing)
{
    const std::string text = "CAL\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nRGB_I RGB_R RGB_G RGB_B\n"
                             "END_DATA_FORMAT\nNUMBER_OF_SETS \"1e7\"\nBEGIN_DATA\n0 0 0 0\nEND_DATA\n";
    VcgtTable table;
    largestAllowed = 1 << 20;
    armed = true;
    failed = false;
    untilFailure = -1;
    const LoadResult result = loadCalibrationFromMemory(bytesOf(text), table);
    armed = false;
    largestAllowed = 0;
    EXPECT_FALSE(failed);
    EXPECT_EQ(result.reason, "it has fewer rows than it declares (1 of 10000000)");
}

} // namespace
