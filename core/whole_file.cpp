/*
 * Reads a file in one request into a byte vector or a string, through one template so that both
 * follow the same order of size check, resize and read.
 */
#include "whole_file.h"

#include <memory>

#include "file_access.h"

namespace rampolo {

namespace {

template <typename Bytes>
bool readInto(const std::filesystem::path& path, std::uint64_t most, const char* tooLarge, Bytes& bytes,
              std::string& reason)
{
    const std::unique_ptr<ReadOnlyFile> file = ReadOnlyFile::open(path, reason);
    if (!file)
        return false;
    if (file->size() > most) {
        reason = tooLarge;
        return false;
    }
    // The size has passed the limit above, so at most that many bytes are allocated. An empty file
    // skips the read and succeeds with an empty result.
    bytes.resize(static_cast<std::size_t>(file->size()));
    if (!bytes.empty() && !file->readAt(bytes.data(), bytes.size(), 0)) {
        reason = "the file could not be read to its end";
        return false;
    }
    return true;
}

} // namespace

bool readWholeFile(const std::filesystem::path& path, std::uint64_t most, const char* tooLarge,
                   std::vector<std::uint8_t>& bytes, std::string& reason)
{
    return readInto(path, most, tooLarge, bytes, reason);
}

bool readWholeFile(const std::filesystem::path& path, std::uint64_t most, const char* tooLarge, std::string& text,
                   std::string& reason)
{
    return readInto(path, most, tooLarge, text, reason);
}

} // namespace rampolo
