/*
 * Turns a profile or a .cal file into a calibration table and reports the outcome as a LoadResult.
 * The ICC routes open an IccProfile and pass it, with whatever reason the open left, to readTag,
 * which finds the tag, reads a bounded part of it, converts that and decodes it. load and
 * loadFromMemory report a missing tag as NoTag, while the two loadExpectedCalibration routes go
 * through expectedFrom, which makes it a successful linear ramp. readTag assigns the table after
 * the last check that can refuse the element.
 */
#include "profile_loading.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include "cal_file.h"
#include "file_access.h"
#include "icc_profile.h"

namespace rampolo {

namespace {

// Memory runs out as a failure to open, never as an exception out of loading.
LoadResult outOfMemory() { return {LoadOutcome::OpenFailed, systemErrorText(ENOMEM)}; }

// `untagged`, when given, receives the description of a profile that has no tag.
LoadResult readTag(std::unique_ptr<IccProfile> profile, std::string reason, VcgtTable& table, LoadDetails* details,
                   std::string* untagged = nullptr)
{
    // A failed open arrives here as a null profile, so the callers need no check of their own
    // between opening and reading.
    if (!profile)
        return {LoadOutcome::OpenFailed, std::move(reason)};
    if (!profile->hasTag(kVcgtSignature)) {
        // Listed but out of reach is a damaged file, never an untagged one.
        if (std::string damage = profile->unreadableTagReason(kVcgtSignature); !damage.empty())
            return {LoadOutcome::ReadFailed, std::move(damage)};
        // Filled here because `details` is written on success alone and the profile is destroyed
        // when this function returns.
        if (untagged)
            *untagged = profile->description();
        return {LoadOutcome::NoTag, "the profile has no 'vcgt' tag"};
    }

    // Only the prefix that a valid element can use is read, whatever size the
    // file declares for it.
    const std::size_t size = profile->elementSize(kVcgtSignature);
    // A declared size of 0 gives an empty vector: the read is skipped and got stays 0, which the
    // next check refuses.
    std::vector<std::uint8_t> element(std::min(size, kMaxUsefulElementBytes));
    const std::size_t got = element.empty() ? 0 : profile->readElement(kVcgtSignature, element);
    if (got == 0 || got != element.size())
        return {LoadOutcome::ReadFailed, "the 'vcgt' element cannot be read from the file"};
    VcgtTable::Buffer tagBytes{};
    VcgtForm form;
    // The declared size goes along with the bytes because the converter recognises one kind of
    // table by its exact length, which a capped prefix would hide.
    std::string problem = convertVcgtElement(std::span(element.data(), got), size, tagBytes, form);
    if (!problem.empty())
        return {LoadOutcome::ReadFailed, std::move(problem)};

    if (details) {
        details->form = form;
        details->description = profile->description();
    }
    table = VcgtTable::decode(tagBytes);
    return {LoadOutcome::Loaded, {}};
}

} // namespace

// The try covers the whole body, so running out of memory while opening, reading or building a
// reason ends in the same result. Other exceptions pass through.
LoadResult load(const std::filesystem::path& path, VcgtTable& table, LoadDetails* details)
try {
    std::string reason;
    auto profile = IccProfile::openFile(path, reason);
    return readTag(std::move(profile), std::move(reason), table, details);
} catch (const std::bad_alloc&) {
    return outOfMemory();
}

LoadResult loadFromMemory(std::span<const std::uint8_t> bytes, VcgtTable& table, LoadDetails* details)
try {
    std::string reason;
    auto profile = IccProfile::openMemory(bytes, reason);
    return readTag(std::move(profile), std::move(reason), table, details);
} catch (const std::bad_alloc&) {
    return outOfMemory();
}

namespace {

LoadResult expectedFrom(std::unique_ptr<IccProfile> profile, std::string reason, ExpectedCalibration& expected)
{
    LoadDetails details;
    std::string untagged;
    VcgtTable table;
    const LoadResult result = readTag(std::move(profile), std::move(reason), table, &details, &untagged);
    // Compares the outcome through LoadResult's own operator==; the reason text plays no part.
    if (result == LoadOutcome::NoTag) {
        // The result below is Loaded, so linearWithoutTag is what tells this ramp from a
        // calibration that happens to be linear.
        expected = {linearTable(), true, std::move(untagged)};
        return {LoadOutcome::Loaded, {}};
    }
    if (result)
        expected = {table, false, std::move(details.description)};
    return result;
}

} // namespace

VcgtTable linearTable()
{
    VcgtTable::Values values{};
    // Multiplying by 257 repeats the byte in both halves: 128 becomes 0x8080 and 255 becomes
    // 65535, exactly full scale. Channels follow one another, so green starts at entry 256.
    for (int c = 0; c < kChannelCount; ++c)
        for (int i = 0; i < VcgtTable::kEntries; ++i)
            values[static_cast<std::size_t>(VcgtTable::kEntries * c + i)] = static_cast<std::uint16_t>(i * 257);
    return VcgtTable::fromValues(values);
}

LoadResult loadExpectedCalibration(const std::filesystem::path& path, ExpectedCalibration& expected)
try {
    // The name decides before anything is opened as a profile. The details are collected locally
    // because `expected` needs the description.
    if (isCalibrationFileName(path.string())) {
        LoadDetails details;
        VcgtTable table;
        const LoadResult result = loadCalibrationFile(path, table, &details);
        if (result)
            expected = {table, false, std::move(details.description)};
        return result;
    }
    std::string reason;
    auto profile = IccProfile::openFile(path, reason);
    return expectedFrom(std::move(profile), std::move(reason), expected);
} catch (const std::bad_alloc&) {
    return outOfMemory();
}

LoadResult loadExpectedCalibration(std::span<const std::uint8_t> bytes, ExpectedCalibration& expected)
try {
    std::string reason;
    auto profile = IccProfile::openMemory(bytes, reason);
    return expectedFrom(std::move(profile), std::move(reason), expected);
} catch (const std::bad_alloc&) {
    return outOfMemory();
}

LoadResult loadAny(const std::filesystem::path& path, VcgtTable& table, LoadDetails* details)
{
    if (isCalibrationFileName(path.string()))
        return loadCalibrationFile(path, table, details);
    return load(path, table, details);
}

} // namespace rampolo
