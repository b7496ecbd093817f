#include "profile_loading.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "icc_profile.h"

namespace rampolo {

namespace {

LoadResult readTag(std::unique_ptr<IccProfile> profile, std::string reason, VcgtTable& table, LoadDetails* details)
{
    if (!profile)
        return {LoadOutcome::OpenFailed, std::move(reason)};
    if (!profile->hasTag(kVcgtSignature))
        return {LoadOutcome::NoTag, "the profile has no 'vcgt' tag"};

    // Only the prefix that a valid element can use is read, whatever size the
    // file declares for it.
    const std::size_t size = profile->elementSize(kVcgtSignature);
    std::vector<std::uint8_t> element(std::min(size, kMaxUsefulElementBytes));
    const std::size_t got = element.empty() ? 0 : profile->readElement(kVcgtSignature, element);
    if (got == 0 || got != element.size())
        return {LoadOutcome::ReadFailed, "the 'vcgt' element cannot be read from the file"};
    VcgtTable::Buffer tagBytes{};
    VcgtForm form;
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

LoadResult load(const std::filesystem::path& path, VcgtTable& table, LoadDetails* details)
{
    std::string reason;
    auto profile = IccProfile::openFile(path, reason);
    return readTag(std::move(profile), std::move(reason), table, details);
}

LoadResult loadFromMemory(std::span<const std::uint8_t> bytes, VcgtTable& table, LoadDetails* details)
{
    std::string reason;
    auto profile = IccProfile::openMemory(bytes, reason);
    return readTag(std::move(profile), std::move(reason), table, details);
}

} // namespace rampolo
