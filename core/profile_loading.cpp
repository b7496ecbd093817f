#include "profile_loading.h"

#include <memory>
#include <vector>

#include "icc_profile.h"

namespace rampolo {

namespace {

LoadOutcome readTag(std::unique_ptr<IccProfile> profile, VcgtTable& table, MessageSink& messages,
                    LoadDetails* details)
{
    if (!profile) {
        messages.show(MessageKind::Error, kOpenFailedText, kOpenFailedCaption);
        return LoadOutcome::OpenFailed;
    }
    if (!profile->hasTag(kVcgtSignature)) {
        profile.reset();
        messages.show(MessageKind::Error, kNoTagText, kTagErrorCaption);
        return LoadOutcome::NoTag;
    }

    // Only the prefix that a valid element can use is read, whatever size the
    // file declares for it.
    const std::size_t size = profile->elementSize(kVcgtSignature);
    std::vector<std::uint8_t> element(std::min(size, kMaxUsefulElementBytes));
    const std::size_t got = profile->readElement(kVcgtSignature, element);
    VcgtForm form;
    const bool converted = got == element.size() && got > 0 &&
                           convertVcgtElement(std::span(element.data(), got), size, table.buffer(), form);
    if (converted && details) {
        details->form = form;
        details->description = profile->description();
    }
    profile.reset();
    if (!converted) {
        messages.show(MessageKind::Error, kReadFailedText, kTagErrorCaption);
        return LoadOutcome::ReadFailed;
    }

    table.decode();
    table.evaluate();
    return LoadOutcome::Loaded;
}

} // namespace

LoadOutcome load(const std::filesystem::path& path, VcgtTable& table, MessageSink& messages, LoadDetails* details)
{
    return readTag(IccProfile::openFile(path), table, messages, details);
}

LoadOutcome loadFromMemory(std::span<const std::uint8_t> bytes, VcgtTable& table, MessageSink& messages,
                           LoadDetails* details)
{
    return readTag(IccProfile::openMemory(bytes), table, messages, details);
}

const char* outcomeText(LoadOutcome outcome)
{
    switch (outcome) {
    case LoadOutcome::Loaded:
        return "";
    case LoadOutcome::OpenFailed:
        return kOpenFailedText;
    case LoadOutcome::NoTag:
        return kNoTagText;
    case LoadOutcome::ReadFailed:
        return kReadFailedText;
    }
    return "";
}

} // namespace rampolo
