#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rampolo {

// Paths to and from the strings the programs print and take as arguments:
// UTF-8 on Windows (never the ANSI code page, which loses characters), the
// bytes as they are elsewhere.
inline std::filesystem::path utf8Path(std::string_view text)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(std::string(text));
#endif
}

inline std::string utf8String(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

} // namespace rampolo
