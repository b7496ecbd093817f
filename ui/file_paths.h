#pragma once

#include <QString>
#include <filesystem>

namespace rampolo {

// A file's name as Qt holds it and as the core opens it, without passing
// through the ANSI code page on Windows (which loses what it cannot hold):
// UTF-16 there, the file system's own bytes elsewhere.
std::filesystem::path fsPath(const QString& path);
QString qPath(const std::filesystem::path& path);

} // namespace rampolo
