#include "icc_profile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <lcms2.h>
#include <lcms2_plugin.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rampolo {

struct IccProfile::State {
    cmsContext context = nullptr;
    cmsHPROFILE handle = nullptr;

    State()
    {
        context = cmsCreateContext(nullptr, nullptr);
        if (context)
            cmsSetLogErrorHandlerTHR(context, &State::dropError);
    }
    ~State()
    {
        if (handle)
            cmsCloseProfile(handle);
        if (context)
            cmsDeleteContext(context);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // LittleCMS reports through this handler; we report through outcomes,
    // so its words stop here instead of reaching the terminal.
    static void dropError(cmsContext, cmsUInt32Number, const char*) {}
};

IccProfile::IccProfile(std::unique_ptr<State> state) : state_(std::move(state)) {}

IccProfile::~IccProfile() = default;

namespace {

// LittleCMS reads the file through this handler: positioned reads on our own
// descriptor, so a huge file costs its first 64 KiB at most and the one
// element we ask for, never the whole file.
struct FdHandler {
    cmsIOHANDLER io{};
    int fd = -1;
    std::uint64_t position = 0;
    // The file's first bytes, read at once: the header, the tag table and
    // (in any ordinary profile) every element come from here instead of one
    // tiny read per field.
    static constexpr std::size_t kHeadBytes = 64 * 1024;
    std::vector<char> head;
    bool headRead = false;

    static FdHandler* of(cmsIOHANDLER* io) { return reinterpret_cast<FdHandler*>(io); }

    bool preadAll(char* out, std::uint64_t total, std::uint64_t at) const
    {
        std::uint64_t done = 0;
        while (done < total) {
            const ssize_t n = ::pread(fd, out + done, static_cast<std::size_t>(total - done),
                                      static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::uint64_t>(n);
        }
        return true;
    }

    static cmsUInt32Number read(cmsIOHANDLER* io, void* buffer, cmsUInt32Number size, cmsUInt32Number count)
    {
        FdHandler* self = of(io);
        const std::uint64_t total = std::uint64_t{size} * count;
        if (self->position + total > io->ReportedSize)
            return 0;
        if (!self->headRead) {
            self->headRead = true;
            self->head.resize(std::min<std::size_t>(kHeadBytes, io->ReportedSize));
            if (!self->preadAll(self->head.data(), self->head.size(), 0))
                self->head.clear();
        }
        auto* out = static_cast<char*>(buffer);
        if (self->position + total <= self->head.size())
            std::memcpy(out, self->head.data() + self->position, static_cast<std::size_t>(total));
        else if (!self->preadAll(out, total, self->position))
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
        FdHandler* self = of(io);
        ::close(self->fd);
        delete self;
        return TRUE;
    }
};

} // namespace

std::unique_ptr<IccProfile> IccProfile::openFile(const std::filesystem::path& path)
{
    // O_NONBLOCK keeps a named pipe from holding us at open(); the type is
    // checked on the open descriptor, so nothing can be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto state = std::make_unique<State>();
    auto* handler = new FdHandler;
    handler->fd = fd;
    handler->io.ContextID = state->context;
    // A profile's own sizes are 32-bit; a longer file is read as its first 4 GiB.
    handler->io.ReportedSize = static_cast<cmsUInt32Number>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), 0xFFFFFFFFu));
    handler->io.Read = &FdHandler::read;
    handler->io.Seek = &FdHandler::seek;
    handler->io.Close = &FdHandler::close;
    handler->io.Tell = &FdHandler::tell;
    handler->io.Write = &FdHandler::write;
    if (!state->context) {
        FdHandler::close(&handler->io);
        return nullptr;
    }
    // From here LittleCMS owns the handler and closes it, also on failure.
    state->handle = cmsOpenProfileFromIOhandlerTHR(state->context, &handler->io);
    if (!state->handle) {
        return nullptr;
    }
    return std::unique_ptr<IccProfile>(new IccProfile(std::move(state)));
}

std::unique_ptr<IccProfile> IccProfile::openMemory(std::span<const std::uint8_t> bytes)
{
    auto state = std::make_unique<State>();
    if (!state->context || bytes.size() > 0xFFFFFFFFu) {
        return nullptr;
    }
    state->handle = cmsOpenProfileFromMemTHR(state->context, bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    if (!state->handle) {
        return nullptr;
    }
    return std::unique_ptr<IccProfile>(new IccProfile(std::move(state)));
}

bool IccProfile::hasTag(std::uint32_t signature) const
{
    return cmsIsTag(state_->handle, static_cast<cmsTagSignature>(signature));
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
    const std::size_t size = elementSize(0x64657363); // 'desc'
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
