#include "icc_profile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <lcms2.h>
#include <lcms2_plugin.h>
#include <string>
#include <vector>

#include "file_access.h"
#include "lcms_context.h"

namespace rampolo {

struct IccProfile::State {
    LcmsContext context;
    cmsHPROFILE handle = nullptr;
    // The file's first bytes (its header and tag table), kept for the
    // reason a profile was refused or a tag it lists cannot be read.
    std::vector<std::uint8_t> headStart;
    std::uint64_t fileSize = 0;

    State() = default;
    ~State()
    {
        if (handle)
            cmsCloseProfile(handle);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

IccProfile::IccProfile(std::unique_ptr<State> state) : state_(std::move(state)) {}

IccProfile::~IccProfile() = default;

namespace {

// The header and the tag count: enough to say why a file is not a profile.
constexpr std::size_t kReasonBytes = 132;
// LittleCMS 2.14 reads at most 100 tags.
constexpr std::uint32_t kMostTags = 100;
// The header and the longest tag table LittleCMS reads.
constexpr std::size_t kTableBytes = kReasonBytes + kMostTags * 12;

// LittleCMS reads the file through this handler: positioned reads of our own
// file, so a huge file costs its first 64 KiB at most and the one element we
// ask for, never the whole file.
struct FileHandler {
    cmsIOHANDLER io{};
    std::unique_ptr<ReadOnlyFile> file;
    std::uint64_t position = 0;
    // The file's first bytes, read at once: the header, the tag table and
    // (in any ordinary profile) every element come from here instead of one
    // tiny read per field.
    static constexpr std::size_t kHeadBytes = 64 * 1024;
    std::vector<char> head;
    bool headRead = false;

    static FileHandler* of(cmsIOHANDLER* io) { return reinterpret_cast<FileHandler*>(io); }

    bool readAt(char* out, std::uint64_t total, std::uint64_t at) const
    {
        return file->readAt(out, static_cast<std::size_t>(total), at);
    }

    static cmsUInt32Number read(cmsIOHANDLER* io, void* buffer, cmsUInt32Number size, cmsUInt32Number count)
    {
        FileHandler* self = of(io);
        const std::uint64_t total = std::uint64_t{size} * count;
        if (self->position + total > io->ReportedSize)
            return 0;
        if (!self->headRead) {
            self->headRead = true;
            self->head.resize(std::min<std::size_t>(kHeadBytes, io->ReportedSize));
            if (!self->readAt(self->head.data(), self->head.size(), 0))
                self->head.clear();
            if (auto* state = static_cast<IccProfile::State*>(cmsGetContextUserData(io->ContextID)))
                state->headStart.assign(self->head.begin(),
                                        self->head.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                                 self->head.size(), kTableBytes)));
        }
        auto* out = static_cast<char*>(buffer);
        if (self->position + total <= self->head.size())
            std::memcpy(out, self->head.data() + self->position, static_cast<std::size_t>(total));
        else if (!self->readAt(out, total, self->position))
            return 0;
        self->position += total;
        return count;
    }
    static cmsBool seek(cmsIOHANDLER* io, cmsUInt32Number offset)
    {
        if (offset > io->ReportedSize)
            return FALSE;
        of(io)->position = offset;
        return TRUE;
    }
    static cmsUInt32Number tell(cmsIOHANDLER* io) { return static_cast<cmsUInt32Number>(of(io)->position); }
    static cmsBool write(cmsIOHANDLER*, cmsUInt32Number, const void*) { return FALSE; }
    static cmsBool close(cmsIOHANDLER* io)
    {
        delete of(io);
        return TRUE;
    }
};

constexpr std::size_t kHeaderBytes = 128;
static_assert(kReasonBytes == kHeaderBytes + 4);

std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// "'vcgt' tag"
std::string tagName(std::uint32_t signature)
{
    const char text[] = {'\'',
                         static_cast<char>(signature >> 24 & 0xFF),
                         static_cast<char>(signature >> 16 & 0xFF),
                         static_cast<char>(signature >> 8 & 0xFF),
                         static_cast<char>(signature & 0xFF),
                         '\'',
                         ' ',
                         't',
                         'a',
                         'g'};
    return std::string(text, sizeof text);
}

// Why LittleCMS refused a file, in words a user can act on: the header's
// fixed fields say most of it, LittleCMS's own message the rest. `head` is
// the file's first bytes (at least 132 where the file has them).
std::string refusalReason(std::span<const std::uint8_t> head, std::uint64_t fileSize, const std::string& lcmsWords)
{
    if (fileSize == 0)
        return "the file is empty";
    if (fileSize < kHeaderBytes)
        return "truncated: " + std::to_string(fileSize) + (fileSize == 1 ? " byte" : " bytes") +
               ", shorter than a profile's 128-byte header";
    if (head.size() >= 40 && std::memcmp(head.data() + 36, "acsp", 4) != 0)
        return "not an ICC profile: no 'acsp' signature in its header";
    if (head.size() >= kHeaderBytes + 4) {
        const std::uint32_t tags = be32(head.data() + kHeaderBytes);
        if (tags > kMostTags)
            return "more than 100 tags (" + std::to_string(tags) + ")";
        if (kHeaderBytes + 4 + std::uint64_t{tags} * 12 > fileSize)
            return "truncated: its tag table runs past the end of the file";
    }
    if (!lcmsWords.empty())
        return "not a valid ICC profile: " + lcmsWords;
    return "not a valid ICC profile";
}

} // namespace

std::unique_ptr<IccProfile> IccProfile::openFile(const std::filesystem::path& path, std::string& reason)
{
    std::unique_ptr<ReadOnlyFile> file = ReadOnlyFile::open(path, reason);
    if (!file)
        return nullptr;
    const std::uint64_t fileSize = file->size();
    auto state = std::make_unique<State>();
    state->fileSize = fileSize;
    auto* handler = new FileHandler;
    handler->file = std::move(file);
    handler->io.ContextID = state->context.get();
    // A profile's own sizes are 32-bit; a longer file is read as its first 4 GiB.
    handler->io.ReportedSize = static_cast<cmsUInt32Number>(std::min<std::uint64_t>(fileSize, 0xFFFFFFFFu));
    handler->io.Read = &FileHandler::read;
    handler->io.Seek = &FileHandler::seek;
    handler->io.Close = &FileHandler::close;
    handler->io.Tell = &FileHandler::tell;
    handler->io.Write = &FileHandler::write;
    if (!state->context.get()) {
        FileHandler::close(&handler->io);
        reason = systemErrorText(ENOMEM);
        return nullptr;
    }
    // From here LittleCMS owns the handler and closes it, also on failure.
    state->handle = cmsOpenProfileFromIOhandlerTHR(state->context.get(), &handler->io);
    if (!state->handle) {
        reason = refusalReason(state->headStart, fileSize, state->context.firstError());
        return nullptr;
    }
    return std::unique_ptr<IccProfile>(new IccProfile(std::move(state)));
}

std::unique_ptr<IccProfile> IccProfile::openMemory(std::span<const std::uint8_t> bytes, std::string& reason)
{
    auto state = std::make_unique<State>();
    if (!state->context.get()) {
        reason = systemErrorText(ENOMEM);
        return nullptr;
    }
    if (bytes.size() > 0xFFFFFFFFu) {
        reason = "larger than the 4 GiB a profile can describe";
        return nullptr;
    }
    state->fileSize = bytes.size();
    state->headStart.assign(bytes.begin(),
                            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), kTableBytes)));
    state->handle =
        cmsOpenProfileFromMemTHR(state->context.get(), bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    if (!state->handle) {
        reason =
            refusalReason(bytes.first(std::min(bytes.size(), kReasonBytes)), bytes.size(), state->context.firstError());
        return nullptr;
    }
    return std::unique_ptr<IccProfile>(new IccProfile(std::move(state)));
}

bool IccProfile::hasTag(std::uint32_t signature) const
{
    return cmsIsTag(state_->handle, static_cast<cmsTagSignature>(signature));
}

std::string IccProfile::unreadableTagReason(std::uint32_t signature) const
{
    const std::vector<std::uint8_t>& head = state_->headStart;
    if (head.size() < kReasonBytes)
        return {};
    const std::uint32_t tags = std::min(be32(head.data() + kHeaderBytes), kMostTags);
    for (std::uint32_t i = 0; i < tags; ++i) {
        const std::size_t at = kReasonBytes + std::size_t{i} * 12;
        if (at + 12 > head.size())
            break;
        if (be32(head.data() + at) != signature)
            continue;
        const std::uint64_t end = std::uint64_t{be32(head.data() + at + 4)} + be32(head.data() + at + 8);
        const std::uint64_t declared = be32(head.data());
        const std::string name = tagName(signature);
        if (end > state_->fileSize)
            return "the file is cut short: its " + name + " ends at byte " + std::to_string(end) + ", the file has " +
                   std::to_string(state_->fileSize) + " bytes";
        if (end > declared)
            return "its " + name + " lies past the " + std::to_string(declared) + " bytes the header declares";
        return "its " + name + " cannot be read";
    }
    return {};
}

std::size_t IccProfile::elementSize(std::uint32_t signature) const
{
    return cmsReadRawTag(state_->handle, static_cast<cmsTagSignature>(signature), nullptr, 0);
}

std::size_t IccProfile::readElement(std::uint32_t signature, std::span<std::uint8_t> out) const
{
    if (out.empty())
        return 0;
    const auto size = static_cast<cmsUInt32Number>(std::min<std::size_t>(out.size(), 0xFFFFFFFFu));
    return cmsReadRawTag(state_->handle, static_cast<cmsTagSignature>(signature), out.data(), size);
}

std::string IccProfile::description() const
{
    // LittleCMS reads a text tag whole; a description is a line of text, so
    // a larger one is not worth reading.
    constexpr std::size_t kMaxDescriptionElement = 64 * 1024;
    const std::size_t size = elementSize(kDescriptionSignature);
    if (size == 0 || size > kMaxDescriptionElement)
        return {};
    const cmsUInt32Number needed = cmsGetProfileInfoASCII(state_->handle, cmsInfoDescription, "en", "US", nullptr, 0);
    if (needed == 0 || needed > 65536)
        return {};
    std::string text(needed, '\0');
    cmsGetProfileInfoASCII(state_->handle, cmsInfoDescription, "en", "US", text.data(), needed);
    text.resize(std::strlen(text.c_str()));
    return text;
}

} // namespace rampolo
