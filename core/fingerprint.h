#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rampolo {

// FNV-1a over 64 bits: a cheap hash that tells files and names apart where
// no one is trying to make two alike (not for anything an attacker chooses
// to collide).
std::uint64_t fnv1a(std::span<const std::uint8_t> bytes);
std::uint64_t fnv1a(std::string_view text);

// "1234:5678...": a byte string's length and hash, so the same profile met
// again is known without keeping or comparing its bytes.
std::string fingerprint(std::span<const std::uint8_t> bytes);

} // namespace rampolo
