#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rampolo {

// A whole file read at once, never more than the caller expects any such
// file to hold: a larger one is refused before a byte is read, whatever it
// claims to be. False with the reason: the system's words, `tooLarge` ("larger
// than 16 MiB, more than any list of monitors"), or that the file ended early.
bool readWholeFile(const std::filesystem::path& path, std::uint64_t most, const char* tooLarge,
                   std::vector<std::uint8_t>& bytes, std::string& reason);
bool readWholeFile(const std::filesystem::path& path, std::uint64_t most, const char* tooLarge, std::string& text,
                   std::string& reason);

} // namespace rampolo
