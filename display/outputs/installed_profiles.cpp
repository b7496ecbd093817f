#include "installed_profiles.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "fingerprint.h"
#include "user_folders.h"
#include "whole_file.h"

namespace rampolo::display {

namespace {

// A profile is not larger than this (the X property that holds one is 32 MiB at most).
constexpr std::uintmax_t kMostProfileBytes = 64u << 20;
constexpr int kDepth = 3;

std::optional<std::filesystem::path> absoluteFolder(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || *value != '/')
        return std::nullopt;
    return std::filesystem::path(value);
}

bool sameBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> there;
    std::string ignored;
    return readWholeFile(file, kMostProfileBytes, "too large", there, ignored) &&
           std::equal(there.begin(), there.end(), bytes.begin(), bytes.end());
}

} // namespace

std::vector<std::filesystem::path> profileFolders()
{
    std::vector<std::filesystem::path> folders;
    std::filesystem::path config;
    std::string ignored;
    if (userConfigFolder(config, ignored))
        folders.push_back(config / "color" / "icc");
#ifndef _WIN32
    const char* home = std::getenv("HOME");
    std::optional<std::filesystem::path> data = absoluteFolder("XDG_DATA_HOME");
    if (!data && home && *home == '/')
        data = std::filesystem::path(home) / ".local" / "share";
    if (data) {
        folders.push_back(*data / "icc");
        folders.push_back(*data / "color" / "icc");
    }
    if (home && *home == '/')
        folders.push_back(std::filesystem::path(home) / ".color" / "icc");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string_view dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty() && dir.front() == '/')
            folders.push_back(std::filesystem::path(std::string(dir)) / "color" / "icc");
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    folders.emplace_back("/var/lib/colord/icc");
#endif
    return folders;
}

std::optional<std::filesystem::path> findInstalledProfile(std::span<const std::uint8_t> bytes,
                                                          const std::vector<std::filesystem::path>& folders)
{
    namespace fs = std::filesystem;
    for (const fs::path& folder : folders) {
        std::error_code error;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
        for (; !error && it != end; it.increment(error)) {
            if (it.depth() >= kDepth)
                it.disable_recursion_pending();
            std::error_code ignored;
            // Sizes first: only a file of the same length is read.
            if (it->is_regular_file(ignored) && it->file_size(ignored) == bytes.size() && sameBytes(it->path(), bytes))
                return it->path();
        }
    }
    return std::nullopt;
}

bool keepProfileFile(std::span<const std::uint8_t> bytes, std::filesystem::path& file, std::string& reason)
{
    std::filesystem::path config;
    if (!userConfigFolder(config, reason))
        return false;
    std::string name = fingerprint(bytes);
    std::replace(name.begin(), name.end(), ':', '-');
    const std::filesystem::path target = config / "rampolo" / "profiles" / (name + ".icc");
    if (!writeUserFile(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), reason))
        return false;
    file = target;
    return true;
}

} // namespace rampolo::display
