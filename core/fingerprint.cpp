/*
 * Hashes bytes or text with 64-bit FNV-1a and joins length and hash into one string.
 */
#include "fingerprint.h"

namespace rampolo {

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

std::uint64_t fnv1a(std::string_view text)
{
    return fnv1a(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string fingerprint(std::span<const std::uint8_t> bytes)
{
    // Empty input gives "0:14695981039346656037", the hash's starting value unchanged.
    return std::to_string(bytes.size()) + ":" + std::to_string(fnv1a(bytes));
}

} // namespace rampolo
